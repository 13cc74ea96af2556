// The keys that mark entries: one row at a time, by a pattern typed on a
// prompt line, and all of them the other way round.  What is marked is
// kept in Marks; this part only decides which rows the keys reach.
#pragma once

#include <cstdint>
#include <string>

class ABM;

class MarkCommands {
public:
    explicit MarkCommands(ABM& abm) : abm(abm) {}
    // Marks or unmarks the entry, with the sizes read from it.
    void mark_entry(int32_t index, bool on);
    // Ins: the selected row marked or unmarked, and the bar on the next
    // row; false when the user asked to quit while the list was read.
    bool toggle_and_step();
    // The rows whose name matches a pattern asked for; false when the
    // user asked to quit.
    bool mark_by_pattern(bool on);
    // In a folder the marks of all the folder stands for; in the flat list all.
    bool invert_marks();

private:
    void toggle_mark();
    // The pattern typed, the prompt left saying it is marking; false when
    // the keyboard went away, and an empty pattern when the prompt was left
    // without one.
    bool ask_pattern(bool on, std::string& pattern);
    void mark_matching(const std::string& pattern, bool on);

    ABM& abm;
};
