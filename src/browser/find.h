// Finding names by a part of them: compared on the characters a name shows
// on the screen, letter case ignored.
#pragma once

#include <string>
#include <string_view>

// The characters a name shows, each folded to small letters: the one place
// that says what a name looks like to the search.
std::u32string shown_folded(std::string_view name);

// True when the name shows the (folded) text somewhere in it.
bool shows_text(std::string_view name, const std::u32string& folded_text);

// Letter case folded for the Latin, Greek and Cyrillic letters.
char32_t fold_case(char32_t c);
