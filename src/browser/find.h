// Finding names by a part of them: compared on the characters a name shows
// on the screen, letter case ignored.
#pragma once

#include <string>
#include <cstdint>
#include <string_view>

// The characters a name shows, each folded to small letters: the one place
// that says what a name looks like to the search.
std::u32string shown_folded(std::string_view name);

// True when the name shows the (folded) text somewhere in it.
bool shows_text(std::string_view name, const std::u32string& folded_text);

// Letter case folded for the Latin, Greek and Cyrillic letters.
char32_t fold_case(char32_t c);

class ABM;
class PromptLine;

// F7 and Shift+F7: a prompt over the key bar; as the text is typed the bar
// goes to the next row whose shown name holds it.  The rows are searched in
// slices, so that keys are answered while a long list is searched.  And the
// first letter typed in the list, compared as Find compares.
class Find {
public:
    explicit Find(ABM& abm) : abm(abm) {}
    // Shift+F7 (`backward`) starts with the text found last, looking back.
    // False when the user asked to quit meanwhile.
    bool find_name(bool backward);
    // Selects the next row after the selection whose shown name begins with
    // the character, going round to the first row; waits for entries not
    // yet read.  False when the user asked to quit meanwhile.
    bool first_letter(char32_t typed);

private:
    // Where a search stands: the next row to look at, how many are left,
    // and whether it went round the end of the list.
    struct Search {
        bool running = false;
        int32_t next = 0;
        int32_t left = 0;
        int step = 1;
        bool wrapped = false;
        int32_t checked = 0;
    };
    bool row_shows(int32_t row, const std::u32string& text, std::string& name);
    // A search for `wanted` from row `from`, a row at a time by `step`.
    void start(int32_t from, int step);
    // F7 on the prompt: the next row that shows the text; Shift+F7: the one
    // before.  An empty prompt takes the text found last.
    void search_again(PromptLine& prompt, bool forward);
    // Looks at rows for one slice of time; the prompt's note says how far it got.
    void search_slice(PromptLine& prompt);

    ABM& abm;
    std::u32string wanted;
    Search search;
    std::string last_find;  // what Shift+F7 from the list looks back for
};
