// One entry of an archive's directory as a value: where its header is, its
// sizes, ratio and stamp, its name as stored and the code page it shows
// in, and what it is.
#pragma once

#include <cstdint>
#include <string>

#include "text/code_page.h"

enum EntryFlag : uint8_t {
    entry_folder = 1,     // the name ends in '/'
    entry_link = 2,       // a symbolic link, where the kind records one
    entry_damaged = 4,    // its data is cut or damaged, where a reader can tell
    entry_encrypted = 8,  // its data is encrypted, where the kind records it
    entry_no_packed = 16, // a member of a compressed stream: no packed size of its own
};

struct Entry {
    uint64_t position = 0;  // of its header (or central record): what reads it again
    uint64_t original = 0;
    uint64_t packed = 0;
    uint32_t ratio = 0;
    uint32_t day = 0, month = 0;
    int32_t year = 0;  // counted from 1980
    uint32_t hour = 0, minute = 0;
    std::string name;  // as stored
    CodePage page = CodePage::Cp437;  // the code page the name shows in
    uint8_t flags = 0;

    bool has(EntryFlag flag) const { return (flags & flag) != 0; }
};
