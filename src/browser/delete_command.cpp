// Delete: the question naming what goes, the delete on a copy, and the list
// read again with the bar on the row that stays.
#include "browser/delete_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archiver/message_text.h"
#include "browser/abm.h"
#include "browser/cut_entry.h"
#include "browser/progress_line.h"

CommandOutcome DeleteCommand::run() {
    if (abm.setting.depth > 0)
        return abm.show_outcome(CommandOutcome::failed("Delete " + quoted(abm.entry_name(abm.selected_entry())) +
                                               ": not offered inside a nested archive; nothing was changed"));
    std::vector<int32_t> targets = abm.targets.command_targets();
    if (targets.empty()) return CommandOutcome::cancelled("");
    // Every Delete asks first, naming what goes.
    if (!asked(targets)) return abm.show_outcome(CommandOutcome::cancelled("Nothing was deleted"));
    if (targets != std::vector<int32_t>{abm.selected_entry()}) return remove_many(targets);
    return remove_one();
}

bool DeleteCommand::asked(const std::vector<int32_t>& targets) {
    // A Delete the definitions do not give says so at once, with no question.
    if (!abm.command_defined(kw_delete)) return true;
    std::string subject;
    if (abm.marks.any()) {
        FolderTotals marked = abm.marks.totals(FolderIndex::top);
        std::string one = marked.count == 1 ? abm.entry_name(targets[0]) : std::string();
        subject = delete_subject(static_cast<int64_t>(marked.count), static_cast<int64_t>(marked.original),
                                 name_as_utf8(one, abm.page_of(one)), "");
    } else if (abm.selected_entry() >= 0) {
        std::string name = abm.entry_name(abm.selected_entry());
        subject = delete_subject(1, 0, name_as_utf8(name, abm.page_of(name)), "");
    } else {
        uint32_t folder = abm.folder_view.row(static_cast<size_t>(abm.selection.current)).id;
        const FolderTotals& inside = abm.folders.totals(folder);
        subject = delete_subject(static_cast<int64_t>(targets.size()), static_cast<int64_t>(inside.original), "",
                                 name_as_utf8(abm.folders.path(folder) + "/", abm.names_code_page()));
    }
    return abm.ask(delete_question, subject) == Answer::Delete;
}

CommandOutcome DeleteCommand::remove_one() {
    int32_t selected = abm.selected_entry();
    std::string name = abm.entry_name(selected);
    std::string cut = cut_entry_note(abm.items.position(static_cast<size_t>(selected)), abm.cut_position(), abm.damaged_at,
                                     abm.damage_in_stream);
    bool deleted = false;
    {
        ProgressLine line(abm.console, "Delete", abm.progress_delay);
        deleted = abm.delete_entry(name.c_str(), selected, line.progress()) == 1;
    }
    CommandOutcome outcome = deleted ? CommandOutcome::done_with("Deleted " + quoted(name) + (cut.empty() ? "" : "; " + cut))
                                     : CommandOutcome::failed(command_message("Delete", name, cut, abm.trouble));
    abm.message = outcome.words;
    abm.load_list();
    // The bar stands where it stood: on the entry that followed the deleted
    // one, or on the last when the deleted one was last.  The list is read
    // as far as that entry, and sorted again when it was sorted.
    if (!abm.wait_for_row(abm.selection.current)) abm.quit_asked = true;
    abm.selection.current = std::clamp(abm.selection.current, 0, std::max(0, static_cast<int32_t>(abm.items.size()) - 1));
    return abm.show_outcome(outcome);
}

CommandOutcome DeleteCommand::remove_many(const std::vector<int32_t>& indexes) {
    std::vector<int32_t> was_marked = abm.marks.entries();
    RowName kept = row_left_after(indexes);
    int32_t rows_going_before = abm.folder_view.is_open() ? 0 : abm.sorting.flat_rows_before(abm.selection.current, indexes);
    std::vector<DeleteTarget> targets;
    for (int32_t i : indexes) targets.push_back(DeleteTarget{abm.entry_name(i), i});
    std::string said = counted(static_cast<int64_t>(targets.size()), "entry", "entries");
    {
        ProgressLine line(abm.console, "Delete", abm.progress_delay);
        abm.delete_entries(targets, line.progress());
    }
    bool deleted = abm.trouble.empty();
    CommandOutcome outcome = !deleted ? CommandOutcome::failed("Delete of " + said + ": " + abm.trouble)
                             : abm.passed_over.empty()
                                 ? CommandOutcome::done_with("Deleted " + said)
                                 : CommandOutcome::failed("Delete of " + said + ": " + abm.passed_over +
                                                          "; the others were deleted");
    abm.message = outcome.words;
    abm.load_list();
    // Nothing changed: the entries stand where they stood and keep their marks.
    if (!deleted && !was_marked.empty()) {
        if (!abm.wait_for_entries(was_marked.back())) abm.quit_asked = true;
        for (int32_t i : was_marked) abm.mark_entry(i, true);
    }
    // The bar stays on the entry it was on, or on the one that followed it
    // when that was deleted too; in the folder view on that row of the
    // folder shown again.
    if (deleted && !abm.reopen_folder) abm.selection.current -= rows_going_before;
    if (abm.reopen_folder) {
        abm.reopen_folder_view();
        if (deleted) abm.selection.current = row_named(kept);
    }
    if (!abm.wait_for_row(abm.selection.current)) abm.quit_asked = true;
    abm.selection.current = std::clamp(abm.selection.current, 0, std::max(0, abm.shown_count() - 1));
    return abm.show_outcome(outcome);
}

DeleteCommand::RowName DeleteCommand::row_left_after(const std::vector<int32_t>& going) {
    RowName kept;
    if (!abm.folder_view.is_open()) return kept;
    std::vector<bool> gone(abm.items.size());
    for (int32_t i : going) gone[static_cast<size_t>(i)] = true;
    // A folder row stays while it stands for an entry that stays.
    auto stays = [&](const ViewRow& row) {
        if (row.kind == RowKind::Up) return true;
        if (row.kind == RowKind::Entry) return !gone[row.id];
        std::vector<bool> inside = abm.folders.inside_flags(row.id);
        for (size_t e = 0; e < abm.folders.entries(); ++e)
            if (inside[abm.folders.folder_of(e)] && !gone[e]) return true;
        return false;
    };
    int32_t count = abm.shown_count();
    // The row itself or the next that stays; else the one before it.
    for (int32_t step : {1, -1})
        for (int32_t r = abm.selection.current; r >= 0 && r < count; r += step) {
            ViewRow row = abm.shown_list().row(static_cast<size_t>(r));
            if (!stays(row)) continue;
            kept.kind = row.kind;
            kept.name = row.kind == RowKind::Entry    ? abm.entry_name(static_cast<int32_t>(row.id))
                        : row.kind == RowKind::Folder ? abm.folders.path(row.id)
                                                      : std::string();
            return kept;
        }
    return kept;
}

int32_t DeleteCommand::row_named(const RowName& kept) {
    int32_t count = abm.shown_count();
    for (int32_t r = 0; r < count; ++r) {
        ViewRow row = abm.shown_list().row(static_cast<size_t>(r));
        if (row.kind != kept.kind) continue;
        if (row.kind == RowKind::Up) return r;
        std::string name = row.kind == RowKind::Entry ? abm.entry_name(static_cast<int32_t>(row.id)) : abm.folders.path(row.id);
        if (name == kept.name) return r;
    }
    return 0;
}
