// Add: the files stand at their archive paths in a staging folder inside the
// private folder beside the archive (hard links to them, or copies), the
// archiver runs there once over all their names on a copy of the archive,
// and the copy replaces the archive only when it holds exactly the files
// added besides what it held.  The archiver never sees the user's folder.
// An empty folder is staged empty and named as it is, where the archiver
// stores folders: nothing below it can be walked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archiver/add_plan.h"
#include "archiver/progress.h"
#include "text/code_page.h"

class ArcBrowser;
class ArcManager;

class Adder {
public:
    // `manager` runs the kind's add command and is told how it ended.
    explicit Adder(ArcManager& manager) : manager(manager) {}

    // Reads the names typed (see typed_names.h), relative to the current
    // directory, into the files they name, each with the stored name it
    // gets below `into` (a folder of the archive in its stored form, "" or
    // ending in '/'); a folder gives its whole tree.  False, with the
    // trouble, for a name that cannot be added.
    bool plan(const std::string& typed, const std::string& into, AddPlan& plan);
    // Marks the items whose stored name the archive holds; how many.
    int64_t count_existing(AddPlan& plan) const;
    // Adds the items (those that exist only when `replace`) on a copy of the
    // archive that replaces it only when it holds what it held (less the
    // replaced entries) and each item once, with its size; then reads the
    // archive's kind afresh.  1 when they were added.
    int add(const AddPlan& plan, bool replace, const Progress& progress = {});
    // The code page the names of an Add to `archive` are stored in: the
    // one its archiver writes, the one asked for, else the guess from the
    // names.
    static CodePage code_page(const ArcBrowser& archive);
    // The name as the locale writes it, in that code page; nothing, with
    // the trouble, when it cannot be written so.
    std::optional<std::string> stored_form(const std::string& local, CodePage page);

private:
    ArcManager& manager;
};
