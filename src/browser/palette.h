// The browser's colours, as PC text attributes: background in the high
// nibble, foreground in the low one.
#pragma once

#include <cstdint>

struct Palette {
    static constexpr uint8_t list = 0x1B;        // the frame, the rows, the help's text
    static constexpr uint8_t header = 0x1E;      // the column heads, the help's headings
    static constexpr uint8_t bar = 0x30;         // the selection bar, the key bar, prompts and progress
    static constexpr uint8_t key_numbers = 0x07;  // the key bar's numbers
    static constexpr uint8_t message = 0x4F;     // what a command could not do; questions
    static constexpr uint8_t marked = 0x1E;
    static constexpr uint8_t marked_bar = 0x3E;  // the selection bar on a marked row
    static constexpr uint8_t note = 0x3F;        // a prompt's note after the text
};
