// Add: a prompt line for the names, the question when some of them are in
// the archive already, the add on a copy (ArcManager::add_entries), and the
// list read again with the bar on the first entry added.
#include <limits>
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
    if (folders == 0) return counted(files, "file", "files");
    std::string said = counted(folders, "folder", "folders");
    return files == 0 ? said : counted(files, "file", "files") + " and " + said;
}
}  // namespace

void ABM::add_files() {
    message.clear();
    if (depth > 0) {
        message = "Add: not offered inside a nested archive; nothing was changed";
        return draw_screen();
    }
    if (!command_defined(kw_add)) {
        message = std::string("Add: no add command is defined for ") + kind_name(kind) +
                  " archives (its archiver cannot add); nothing was changed";
        return draw_screen();
    }
    std::string into = shown_folder();
    PromptLine prompt("Add into " + (into.empty() ? std::string("the top") : shown_name(into)) + ": ");
    prompt.note = "Tab completes";
    for (;;) {
        prompt.draw(console);
        Key key;
        if (!read_prompt_key(key) || key.named(key::F10)) {
            quit_asked = true;
            return;
        }
        if (key.resized()) continue;
        if (key.is('\t')) {
            prompt.text = complete_last_word(prompt.text);
            continue;
        }
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Changed || taken == PromptKey::Other) continue;
        if (taken == PromptKey::Cancel || prompt.text.find_first_not_of(" \t") == std::string::npos) return draw_screen();
        break;
    }
    AddPlan plan;
    if (!plan_add(prompt.text, into, plan)) {
        message = "Add: " + trouble + "; nothing was changed";
        return draw_screen();
    }
    int64_t all = static_cast<int64_t>(plan.items.size()), folders = plan.folders();
    std::string said = files_and_folders(all - folders, folders);
    bool replace = true;
    if (count_existing(plan) > 0) {
        draw_screen();
        Answer answer = ask(replace_entries_question, grouped(plan.existing) + " of the " + counted(all - folders, "file", "files") +
                                                       (plan.existing == 1 ? " is" : " are") + " in the archive already");
        if (answer == Answer::Cancel) {
            message = "Add of " + said + ": cancelled; nothing was changed";
            return draw_screen();
        }
        replace = answer == Answer::Replace;
    }
    std::string first;
    for (const AddItem& item : plan.items)
        if (replace || !item.exists) {
            first = item.stored;
            break;
        }
    int added;
    {
        ProgressLine line(console, "Add", progress_delay);
        added = add_entries(plan, replace, [&](int64_t done, int64_t all, const std::string& name) {
            return line.update(done, all, name);
        });
    }
    int64_t count = 0, replaced = 0;
    for (const AddItem& item : plan.items) {
        count += !item.folder && (replace || !item.exists) ? 1 : 0;
        replaced += replace && item.exists ? 1 : 0;
    }
    if (added) {
        message = "Added " + files_and_folders(count, plan.folders()) + " into " +
                  (into.empty() ? std::string("the top") : printable(shown_name(into)));
        if (replaced > 0) message += ", " + grouped(replaced) + " replaced";
        if (!replace) message += "; " + grouped(plan.existing) + " in the archive already skipped";
        if (plan.folders_left_out > 0)
            message += "; " + counted(plan.folders_left_out, "empty folder", "empty folders") + " left out: the archiver for " +
                       kind_name(kind) + " stores no folders";
    } else {
        message = "Add of " + said + ": " + trouble;
    }
    load_list();
    if (added) select_stored(first);
    draw_screen();
}

void ABM::select_stored(const std::string& stored) {
    if (reopen_folder) reopen_folder_view();
    if (!wait_for_order()) {
        quit_asked = true;
        return;
    }
    std::string name;
    if (!folder_view.is_open()) {
        for (int32_t i = 0; i < shown_count(); ++i)
            if (stored_name(static_cast<int32_t>(flat.row(static_cast<size_t>(i)).id), name) && name == stored) {
                selection.current = i;
                return;
            }
        return;
    }
    // In the folder shown: the entry's own row, or the row of the folder it is in.
    std::string folder = shown_folder();
    if (stored.compare(0, folder.size(), folder) != 0) return;
    std::string rest = stored.substr(folder.size());
    size_t slash = rest.find('/');
    for (int32_t r = 0; r < shown_count(); ++r) {
        ViewRow row = folder_view.row(static_cast<size_t>(r));
        bool found = slash == std::string::npos
                         ? row.kind == RowKind::Entry && stored_name(static_cast<int32_t>(row.id), name) && name == stored
                         : row.kind == RowKind::Folder && folders.name(row.id) == rest.substr(0, slash);
        if (found) {
            selection.current = r;
            return;
        }
    }
}
