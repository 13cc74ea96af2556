/*
 * Deletes archive entries by running the kind's delete command over a copy and reports through the
 * manager's shared fields. `run` resets those fields and closes the archive, `on_copy` sorts out
 * the names that can be handed over and gives ChangeOnCopy its callbacks, and `run` then reopens
 * and detects the archive whatever the outcome. The targets are also compared with the directory
 * beforehand, to tell whether an encrypted block would be left partly filled.
 */
#include "archiver/safe_delete.h"

#include <set>
#include <string>
#include <string_view>

#include "archive/arc_browser.h"
#include "archiver/arc_manager.h"
#include "archiver/change_on_copy.h"
#include "archiver/command_available.h"
#include "archiver/definitions.h"
#include "archiver/message_text.h"

int SafeDelete::run(const std::vector<DeleteTarget>& targets, const Progress& progress) {
    std::string& trouble = manager.trouble;
    trouble.clear();
    manager.passed_over.clear();
    manager.cancelled = false;
    manager.in.close();
    // The `&&` keeps `on_copy` from starting when the kind has no delete command; `trouble` then
    // already holds the reason that the next line extends.
    bool deleted = command_available(manager.kind, kw_delete, trouble) && on_copy(targets, progress);
    if (!deleted) trouble += "; nothing was changed";
    manager.in.open(manager.arc_name.c_str());
    manager.detect();
    return deleted ? 1 : 0;
}

bool SafeDelete::on_copy(const std::vector<DeleteTarget>& asked, const Progress& progress) {
    std::string& trouble = manager.trouble;
    std::string& passed_over = manager.passed_over;
    // Each name once: entries of one name go in one removal.  Names that no
    // form reaches stay in the archive, and the rest are still deleted.
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::vector<DeleteTarget> targets;
    for (const DeleteTarget& t : asked) {
        if (!manager.archiver_form(t.name, kw_delete)) {
            // Only the first name kept is reported; later ones are skipped silently.
            if (passed_over.empty()) passed_over = quoted(t.name) + " was kept: " + manager.unreachable_why();
            continue;
        }
        targets.push_back(t);
        // Two entries named "a" give two targets but one name: the check and the count need every
        // entry, the command line each name once.
        if (seen.insert(t.name).second) names.push_back(t.name);
    }
    if (targets.empty()) {
        // With nothing left to delete, the note about the kept name becomes the failure itself, so
        // it is not told twice.
        trouble = passed_over;
        passed_over.clear();
        return false;
    }
    ChangeOnCopy change;
    change.what = "delete";
    change.all = static_cast<int64_t>(targets.size());
    change.first = targets.empty() ? std::string() : targets.front().name;
    // The archiver runs inside the folder, where it keeps its temporary
    // files and where zip looks for files of the names given.
    change.prepare = [](const std::string& folder) { return folder; };
    change.run = [&](const std::string& copy) { manager.run_command_over(kw_delete, copy.c_str(), names, progress); };
    change.check = [&](const std::string& archive, const std::string& copy, const std::function<bool()>& keep_going) {
        return check_after_delete(archive, copy, targets, keep_going);
    };
    change.emptied = [&](const std::string& archive) -> std::string {
        if (!holds_only(archive, targets)) return "the archiver would have removed the whole archive";
        if (manager.archive_start > 0)
            return "the archiver would have removed the whole file, the program before the archive with it";
        return "";
    };
    // Set before `make` runs the command and cleared after it, so that it holds for this one
    // change only.
    manager.delete_repacks_encrypted = repacks_encrypted_block(manager, targets);
    bool changed = change.make(manager, progress, trouble, manager.cancelled);
    manager.delete_repacks_encrypted = false;
    return changed;
}

bool SafeDelete::repacks_encrypted_block(const ArcBrowser& archive, const std::vector<DeleteTarget>& targets) {
    const DirectoryListing* directory = archive.whole_directory();
    if (!directory || PasswordForms[archive.kind].way != PasswordForm::Way::Stdin) return false;
    // The archiver removes every entry of a name given.
    std::set<std::string_view> names;
    std::vector<bool> going(directory->size());
    for (const DeleteTarget& t : targets) {
        names.insert(t.name);
        // An ordinal that is negative or past the directory marks nothing here; the entry can
        // still be marked by its name below.
        if (t.ordinal >= 0 && static_cast<uint64_t>(t.ordinal) < going.size()) going[static_cast<size_t>(t.ordinal)] = true;
    }
    for (size_t i = 0; i < going.size(); ++i)
        if (names.count(directory->name(directory->entry(i)))) going[i] = true;
    std::set<uint32_t> opened;
    for (size_t i = 0; i < going.size(); ++i) {
        const DirectoryEntry& e = directory->entry(i);
        if (going[i] && e.encrypted && e.block != DirectoryEntry::no_block) opened.insert(e.block);
    }
    // If A and B share encrypted block 2, deleting A alone gives true, deleting both gives false.
    for (size_t i = 0; i < going.size(); ++i)
        if (!going[i] && opened.count(directory->entry(i).block)) return true;
    return false;
}
