// Add (Shift+F1): a prompt line for the names, the question when some of
// them are in the archive already, the add on a copy, and the list read
// again with the bar on the first entry added.
#pragma once

#include <optional>
#include <string>

#include "archiver/command_outcome.h"

class ABM;

class AddCommand {
public:
    explicit AddCommand(ABM& abm) : abm(abm) {}
    // The names typed go into the folder shown.
    CommandOutcome run();

private:
    // The names typed on the prompt line; nothing when it was cancelled or
    // left blank, or when F10 (or a keyboard gone) asked to quit.
    std::optional<std::string> ask_names(const std::string& into);
    // The bar on the row that shows the entry of that stored name, or leads to it.
    void select_stored(const std::string& stored);

    ABM& abm;
};
