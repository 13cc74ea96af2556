// Add: the names typed, planned and checked, then added on a copy of the
// archive (ArcManager::add_entries).
#include "browser/add_command.h"

#include <limits>
#include <optional>
#include <string>

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/message_text.h"
#include "archiver/typed_names.h"
#include "browser/abm.h"
#include "browser/progress_line.h"
#include "browser/prompt_line.h"

namespace {
// "3 files", "2 files and 1 folder", "1 folder".
std::string files_and_folders(int64_t files, int64_t folders) {
    // A file count of 0 is said only when there are no folders either; 0 files and 2 folders give
    // the folders alone.
    if (folders == 0) return counted(files, "file", "files");
    std::string said = counted(folders, "folder", "folders");
    return files == 0 ? said : counted(files, "file", "files") + " and " + said;
}
}  // namespace

CommandOutcome AddCommand::run() {
    abm.message.clear();
    if (abm.setting.depth > 0)
        return abm.show_outcome(CommandOutcome::failed("Add: not offered inside a nested archive; nothing was changed"));
    if (!abm.command_defined(kw_add))
        return abm.show_outcome(CommandOutcome::failed(std::string("Add: no add command is defined for ") + kind_name(abm.kind) +
                                               " archives (its archiver cannot add); nothing was changed"));
    std::string into = abm.targets.shown_folder();
    std::optional<std::string> typed = ask_names(into);
    // ask_names gives nothing both for a cancel and for a quit. quit_asked tells them apart: a
    // quit returns at once, without going through show_outcome.
    if (!typed) return abm.quit_asked ? CommandOutcome::cancelled("") : abm.show_outcome(CommandOutcome::cancelled(""));
    AddPlan plan;
    if (!abm.plan_add(*typed, into, plan))
        return abm.show_outcome(CommandOutcome::failed("Add: " + abm.trouble + "; nothing was changed"));
    // The plan's items hold folders as well as files, so 5 items with 2 folders are said as 3
    // files and 2 folders.
    int64_t all = static_cast<int64_t>(plan.items.size()), folders = plan.folders();
    std::string said = files_and_folders(all - folders, folders);
    bool replace = true;
    // Without entries already there the question is not asked and replace stays true, so the tests
    // below skip nothing.
    if (abm.count_existing(plan) > 0) {
        abm.draw_screen();
        Answer answer = abm.ask(replace_entries_question, grouped(plan.existing) + " of the " +
                                                              counted(all - folders, "file", "files") +
                                                              (plan.existing == 1 ? " is" : " are") + " in the archive already");
        if (answer == Answer::Cancel)
            return abm.show_outcome(CommandOutcome::cancelled("Add of " + said + ": cancelled; nothing was changed"));
        // An answer other than Cancel or Replace goes on with the add, leaving out the items whose
        // names exist.
        replace = answer == Answer::Replace;
    }
    std::string first;
    // The bar goes to the first item that is not skipped: with a existing and b new, that is a
    // when replacing and b when not.
    for (const AddItem& item : plan.items)
        if (replace || !item.exists) {
            first = item.stored;
            break;
        }
    int added;
    {
        // The block ends the progress line's life before the outcome is put together and shown.
        // What update returns is handed back to add_entries.
        ProgressLine line(abm.console, "Add", abm.progress_delay);
        added = abm.add_entries(plan, replace, [&](int64_t done, int64_t all, const std::string& name) {
            return line.update(done, all, name);
        });
    }
    int64_t count = 0, replaced = 0;
    for (const AddItem& item : plan.items) {
        // Folders are left out of this count because the message takes them from the plan. Of 3
        // files with 1 existing, replacing gives count 3 and replaced 1, skipping gives 2 and 0.
        count += !item.folder && (replace || !item.exists) ? 1 : 0;
        replaced += replace && item.exists ? 1 : 0;
    }
    CommandOutcome outcome;
    if (added) {
        std::string message = "Added " + files_and_folders(count, plan.folders()) + " into " +
                  (into.empty() ? std::string("the top") : printable(abm.shown_name(into)));
        // The replaced ones are part of the number added, not on top of it.
        if (replaced > 0) message += ", " + grouped(replaced) + " replaced";
        if (!replace) message += "; " + grouped(plan.existing) + " in the archive already skipped";
        if (plan.folders_left_out > 0)
            message += "; " + counted(plan.folders_left_out, "empty folder", "empty folders") + " left out: the archiver for " +
                       kind_name(abm.kind) + " stores no folders";
        outcome = CommandOutcome::done_with(message);
    } else {
        outcome = CommandOutcome::failed("Add of " + said + ": " + abm.trouble);
    }
    abm.message = outcome.words;
    // The list is read again after a failed add too. The bar is placed only afterwards, since it
    // is set by row number in the new list.
    abm.load_list();
    if (added) select_stored(first);
    return abm.show_outcome(outcome);
}

std::optional<std::string> AddCommand::ask_names(const std::string& into) {
    PromptLine prompt("Add into " + (into.empty() ? std::string("the top") : abm.shown_name(into)) + ": ");
    prompt.note = "Tab completes";
    for (;;) {
        prompt.draw(abm.console);
        Key key;
        // A failed read counts as F10: both set quit_asked, which a plain cancel leaves alone.
        if (!abm.read_prompt_key(key) || key.named(key::F10)) {
            abm.quit_asked = true;
            return std::nullopt;
        }
        // The loop draws the prompt again; the text typed so far is kept in it.
        if (key.resized()) continue;
        if (key.is('\t')) {
            prompt.text = complete_last_word(prompt.text);
            continue;
        }
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Changed || taken == PromptKey::Other) continue;
        // A line of only spaces and tabs counts as a cancel.
        if (taken == PromptKey::Cancel || prompt.text.find_first_not_of(" \t") == std::string::npos) return std::nullopt;
        return prompt.text;
    }
}

void AddCommand::select_stored(const std::string& stored) {
    if (abm.reopen_folder) abm.reopen_folder_view();
    // Rows are searched by position, so the order must be settled first; false here is treated as
    // a request to quit.
    if (!abm.wait_for_order()) {
        abm.quit_asked = true;
        return;
    }
    std::string name;
    if (!abm.folder_view.is_open()) {
        for (int32_t i = 0; i < abm.shown_count(); ++i)
            if (abm.stored_name(static_cast<int32_t>(abm.flat.row(static_cast<size_t>(i)).id), name) && name == stored) {
                abm.current = i;
                return;
            }
        return;
    }
    // In the folder shown: the entry's own row, or the row of the folder it is in.
    std::string folder = abm.targets.shown_folder();
    // An entry outside the folder shown has no row here, and the bar stays where it is.
    if (stored.compare(0, folder.size(), folder) != 0) return;
    // With "docs/" shown, "docs/b.txt" leaves "b.txt" and its own row is sought; "docs/a/b.txt"
    // leaves "a/b.txt", so the row of folder "a" is.
    std::string rest = stored.substr(folder.size());
    size_t slash = rest.find('/');
    for (int32_t r = 0; r < abm.shown_count(); ++r) {
        ViewRow row = abm.folder_view.row(static_cast<size_t>(r));
        // An entry row is matched by its whole stored name, a folder row by the one part before
        // the slash.
        bool found = slash == std::string::npos
                         ? row.kind == RowKind::Entry && abm.stored_name(static_cast<int32_t>(row.id), name) && name == stored
                         : row.kind == RowKind::Folder && abm.folders.name(row.id) == rest.substr(0, slash);
        if (found) {
            abm.current = r;
            return;
        }
    }
}
