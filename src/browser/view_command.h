// View (Enter, Space, F3): the selected entry extracted into a private
// folder of the view directory, shown with the viewer and removed again; an
// archive vm knows is browsed in place of the viewer.
#pragma once

#include <string>

#include "archiver/command_outcome.h"
#include "browser/nested.h"
#include "text/code_page.h"

class ABM;

class ViewCommand {
public:
    explicit ViewCommand(ABM& abm) : abm(abm), nested(abm) {}
    CommandOutcome run();

private:
    // The selected entry fits in the free space of the view directory, and
    // is within the view limit or the user says to view it anyway; else
    // the outcome that says why not.
    std::optional<CommandOutcome> refused_for_size(const std::string& name, const std::string& dir);
    // Extracts the entry into a fresh private folder of `dir` and shows it.
    CommandOutcome extract_and_show(const std::string& name, const std::string& dir, const std::string& cut);

    ABM& abm;
    NestedArchive nested;
};

// A name that stays inside the folder it is extracted into: relative, and
// without a ".." component.
bool stays_inside(const std::string& name, CodePage page = CodePage::Cp437);
