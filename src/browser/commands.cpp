// The run loop and the View, Unpack and Delete commands.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/file_calls.h"
#include "archiver/stale_folders.h"
#include "archiver/stop_signals.h"
#include "browser/abm.h"
#include "browser/cut_entry.h"
#include "browser/progress_line.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"

namespace {
// Creates the folder, and any missing above it, readable by the user only.
void make_private_directory(const std::string& dir) {
    for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1))
        mkdir(dir.substr(0, slash).c_str(), 0700);
    mkdir(dir.c_str(), 0700);
}

// Folders that a vm killed before it could clean up left where commands run:
// the view directory, beside the archive, the current directory.
void remove_stale_folders(const std::string& archive) {
    std::string view_dir = program_config.expanded_view_directory();
    if (!view_dir.empty()) remove_stale_private_folders(view_dir);
    remove_stale_private_folders(folder_of(archive));
    remove_stale_private_folders(".");
}

// The free bytes of the file system that holds `dir`; the most there is when
// it cannot be told.
uint64_t free_bytes(const std::string& dir) {
    struct statvfs fs {};
    if (statvfs(dir.c_str(), &fs) != 0) return UINT64_MAX;
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

OnExisting rule_of(Answer answer) {
    return answer == Answer::KeepBoth ? OnExisting::KeepBoth
           : answer == Answer::Skip   ? OnExisting::Skip
                                      : OnExisting::Replace;
}
}  // namespace

bool stays_inside(const std::string& name, CodePage page) {
    // Either slash separates folders in a stored name.
    std::string path = name;
    backslashes_to_slashes(path, 0, page);
    return stays_below(path) && !base_name(name, page).empty();
}

std::string ABM::stored_bytes_note(bool many) const {
    return std::string("named by ") + (many ? "their" : "its") + " stored bytes, as the locale's code page (" +
           printable(locale_code_set()) + ") cannot write " + (many ? "those names" : "the name");
}

std::string ABM::entry_name(int32_t index) {
    std::string line;
    size_t name_at = 0;
    entry_line(index, line, name_at);
    std::string name = line.substr(name_at);
    // Commands hand the name over later, when other entries are decoded.
    remember_naming(name);
    return name;
}

std::string& ABM::add_backslash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

void ABM::restore_screen() {
    console.set_cursor_shape(CursorShape::Normal);
    // The screen as it was at the start, unless the terminal changed its size since.
    if (saved_screen.size() == static_cast<size_t>(console.columns() * console.rows()))
        console.restore_rect(1, 1, console.columns(), console.rows(), saved_screen.data());
    console.suspend();
}

int ABM::run() {
    remove_stale_folders(arc_name.c_str());
    load_list();
    draw_screen();
    if (headers_encrypted) list_locked_directory();
    for (;;) {
        show_selection();
        read_while_idle();
        BrowserCommand command = read_command();
        if (command == BrowserCommand::Quit) break;
        if (command == BrowserCommand::Help) show_help();
        if (command == BrowserCommand::ForgetPassword) forget_password();
        if (command == BrowserCommand::View && items.empty() && headers_encrypted && !listed_by_its_archiver()) {
            list_locked_directory();
            continue;
        }
        if ((command == BrowserCommand::Delete && refuse_change_unchecked("Delete")) ||
            (command == BrowserCommand::Add && refuse_change_unchecked("Add")))
            continue;
        if ((items.empty() && command != BrowserCommand::Add && command != BrowserCommand::Test) ||
            command == BrowserCommand::ForgetPassword)
            continue;
        if (entries_outside_file() && (command == BrowserCommand::View || command == BrowserCommand::Unpack ||
                                       command == BrowserCommand::UnpackAll || command == BrowserCommand::UnpackTo ||
                                       command == BrowserCommand::UnpackAllTo || command == BrowserCommand::Delete)) {
            // No archiver can give or rewrite what the file does not hold.
            const char* said = command == BrowserCommand::View     ? "View"
                               : command == BrowserCommand::Delete ? "Delete"
                                                                   : "Unpack";
            bool whole = command == BrowserCommand::UnpackAll || command == BrowserCommand::UnpackAllTo;
            message = whole ? outside_file_refusal("Unpack all", "") : outside_file_refusal(said, entry_name(selected_entry()));
            draw_screen();
            continue;
        }
        // A hangup or SIGTERM during a command ends vm once it has cleaned
        // up; a Ctrl+C only cancels the command.
        std::optional<CommandUnderWay> under_way;
        if (command == BrowserCommand::View || command == BrowserCommand::Unpack || command == BrowserCommand::UnpackAll ||
            command == BrowserCommand::Delete || command == BrowserCommand::Add || command == BrowserCommand::Test ||
            command == BrowserCommand::UnpackTo || command == BrowserCommand::UnpackAllTo) {
            under_way.emplace();
            remove_stale_folders(arc_name.c_str());
            forget_namings();
        }
        switch (command) {
        case BrowserCommand::View: view(); break;
        case BrowserCommand::Unpack: unpack(); break;
        case BrowserCommand::UnpackAll: unpack_all(); break;
        case BrowserCommand::UnpackTo: unpack_to(false); break;
        case BrowserCommand::UnpackAllTo: unpack_to(true); break;
        case BrowserCommand::Delete: remove_entry(); break;
        case BrowserCommand::Names: next_names_code_page(); break;
        case BrowserCommand::Add: add_files(); break;
        case BrowserCommand::Test: test_archive_shown(); break;
        default: break;
        }
        touches_encrypted = false;
        if (quit_asked || pending_stop_signal()) break;
    }
    // Leaving an archive opened from another, the outer list is drawn at once.
    if (depth == 0) restore_screen();
    return 1;
}

void ABM::view() {
    // A folder's own entry in the flat list has no file to show: Enter opens
    // the folder view there.
    int32_t selected = selected_entry();
    if (!folder_view.is_open() && selected >= 0 && folders.is_folder_entry(static_cast<size_t>(selected))) {
        if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return;
        open_folder(folders.folder_of(static_cast<size_t>(selected)));
        current = 0;
        return paint();
    }
    message.clear();
    std::string name = entry_name(selected_entry());
    std::string dir = program_config.expanded_view_directory();
    std::string cut = cut_entry_note(items.position(static_cast<size_t>(selected_entry())), cut_position(), damaged_at, damage_in_stream);
    // Nothing is extracted, shown or removed for a name that would lead out
    // of the view directory, or without a view directory.
    CodePage page = code_page_of(name);
    std::string file_name = base_name(name, page);
    // arj, asked for ".", loops for ever: no name of a folder is a file to show.
    if (file_name.empty() || file_name == "." || file_name == "..") {
        message = "View " + quoted(name) + ": the entry has no file name to show; nothing was run";
    } else if (!stays_inside(name, page)) {
        message = "View " + quoted(name) + ": the name leads out of the view directory; nothing was run";
    } else if (dir.empty()) {
        message = "View " + quoted(name) + ": " +
                  (program_config.view_directory.empty()
                       ? "no view directory is configured"
                       : "the view directory is under ~/ and no home is known (HOME is unset, the password database names none)") +
                  "; nothing was run";
    } else if (make_private_directory(dir), !view_fits(name, dir)) {
        if (message.empty()) message = "View " + quoted(name) + ": cancelled; nothing was run";
    } else {
        // Each view gets a fresh private folder inside the view directory,
        // removed afterwards with whatever the archiver left in it.
        std::string folder = make_private_folder(dir);
        std::string too_long = folder.empty() ? std::string() : name_too_long(NameRoom(folder), name);
        if (folder.empty()) {
            message = "View " + quoted(name) + ": no private folder can be made in the view directory";
        } else if (!too_long.empty()) {
            message = "View " + quoted(name) + ": " + too_long + "; nothing was run";
            remove_private_folder(folder);
        } else {
            CommandOutcome extracted;
            touches_encrypted = any_encrypted({selected_entry()});
            {
                ProgressLine line(console, "View", progress_delay);
                extracted = extract(name.c_str(), folder.c_str(), line.progress());
            }
            // Only the entry's own file is shown, never a link or whatever
            // else the archiver wrote, nor what a wrong password made.
            std::string path = find_extracted(folder, name, page, archiver_form(name).value_or(""));
            if (password_refused) path.clear();
            if (!path.empty() && !command_should_end()) {
                // An archive opened from the entry is browsed as this list
                // is; a signal while it waits for a key closes it, and its
                // folder goes before vm ends.
                CommandPaused browsing;
                if (view_nested(path, name)) {
                    remove_private_folder(folder);
                    return;
                }
            }
            if (path.empty() && extracted.done()) trouble = "no file " + quoted(base_name(name, page)) + " was extracted";
            if (!path.empty()) restore_screen();
            int shown = path.empty() ? 0 : run_viewer(path);
            if (shown != 0 && trouble.empty())
                trouble = shown < 0 ? std::string(interrupt_pending() ? "the viewer was cancelled by Ctrl+C"
                                                                      : "no viewer can be run")
                                    : "the viewer ended with status " + std::to_string(shown);
            message = command_message("View", name, cut, trouble);
            remove_private_folder(folder);
        }
    }
    draw_screen();
}

bool ABM::view_fits(const std::string& name, const std::string& dir) {
    std::string stored;
    if (!stored_name(selected_entry(), stored)) return true;
    uint64_t size = original, room = free_bytes(dir);
    std::string bytes = counted(static_cast<int64_t>(size), "byte", "bytes");
    if (size > room) {
        message = "View " + quoted(name) + ": the entry (" + bytes + ") is larger than the free space in the view directory (" +
                  counted(static_cast<int64_t>(room), "byte", "bytes") + "); nothing was run";
        return false;
    }
    if (program_config.view_limit == 0 || size <= program_config.view_limit) return true;
    return ask(view_large_question, quoted(name) + " is " + bytes + ", over the view limit of " +
                                        grouped(static_cast<int64_t>(program_config.view_limit))) == Answer::Proceed;
}

void ABM::unpack(const std::string& destination) {
    std::vector<int32_t> targets = command_targets();
    bool here = destination == ".";
    if (targets != std::vector<int32_t>{selected_entry()})
        return unpack_many(targets, shown_folder(), destination,
                           here ? "below the current directory" : "below " + printable(destination) + "/");
    std::string name = entry_name(selected_entry());
    std::string file_name = base_name(name, code_page_of(name));
    std::string cut = cut_entry_note(items.position(static_cast<size_t>(selected_entry())), cut_position(), damaged_at, damage_in_stream);
    std::string said = "Unpack " + quoted(name) + ": " + (cut.empty() ? "" : cut + "; ");
    message.clear();
    UnpackPlan plan;
    touches_encrypted = any_encrypted({selected_entry()});
    if (file_name.empty() || file_name == "." || file_name == "..")
        message = said + "the entry has no file name to unpack to; nothing was run";
    else if (ProgressLine line(console, "Unpack", progress_delay);
             !extract_for_unpack({name}, "", false, destination, plan, line.progress()))
        message = said + trouble + "; nothing was unpacked";
    else if (plan.items.empty())
        message = said + (plan.missing_why.empty() ? "no file " + quoted(file_name) + " was extracted" : plan.missing_why) +
                  "; nothing was unpacked";
    else if (plan.items[0].there == UnpackItem::There::Blocked)
        message = said + quoted(file_name_in_page(plan.items[0].target, name)) + " was not unpacked: " + plan.items[0].blocked +
                  "; nothing was unpacked";
    draw_screen();
    if (!message.empty()) return;
    // Nothing is moved until the user has said what becomes of a file of
    // that name.
    Answer answer = Answer::Replace;
    if (plan.items[0].there == UnpackItem::There::File) {
        std::string here_now = name_as_utf8(file_name_in_page(plan.items[0].target, name), code_page_of(name));
        answer = ask(replace_one_question, quoted(here_now) + " is here", base_name(here_now, CodePage::Utf8));
    }
    UnpackResult result;
    if (answer != Answer::Cancel) result = move_unpacked(plan, rule_of(answer), arc_name.c_str());
    if (answer == Answer::Cancel)
        message = said + "cancelled; nothing was unpacked";
    else if (result.landed == 1)
        message = "Unpacked " + quoted(name) + " as " + (here ? "" : printable(destination) + "/") +
                  printable(file_name_in_page(result.last_as, name)) + " (" +
                  counted(result.bytes, "byte", "bytes") + ")" + (cut.empty() ? "" : "; " + cut) +
                  (plan.items[0].kept_stored ? "; " + stored_bytes_note(false) : "");
    else
        message = said + result.trouble + "; nothing was unpacked";
    draw_screen();
}

void ABM::unpack_many(const std::vector<int32_t>& indexes, const std::string& strip, const std::string& destination,
                      const std::string& where) {
    std::vector<std::string> names;
    for (int32_t i : indexes) names.push_back(entry_name(i));
    std::string said = "Unpack of " + counted(static_cast<int64_t>(names.size()), "entry", "entries") + ": ";
    UnpackPlan plan;
    bool extracted;
    touches_encrypted = any_encrypted(indexes);
    {
        ProgressLine line(console, "Unpack", progress_delay);
        extracted = extract_for_unpack(names, strip, true, destination, plan, line.progress());
    }
    message.clear();
    if (!extracted) {
        message = said + trouble + "; nothing was unpacked";
        if (destination != ".") rmdir(destination.c_str());
        return draw_screen();
    }
    draw_screen();
    int64_t existing = plan.count(UnpackItem::There::File);
    Answer answer = Answer::Replace;
    if (existing > 0)
        answer = ask(replace_many_question,
                     grouped(existing) + " of the " + counted(static_cast<int64_t>(plan.items.size()), "file", "files") +
                         (existing == 1 ? " is" : " are") + " here already");
    if (answer == Answer::Cancel) {
        message = said + "cancelled; nothing was unpacked";
        return draw_screen();
    }
    UnpackResult result = move_unpacked(plan, rule_of(answer), arc_name.c_str());
    message = "Unpacked " + counted(result.landed, "file", "files") + " " + where + " (" +
              counted(result.bytes, "byte", "bytes") + ")";
    if (result.replaced > 0) message += ", " + grouped(result.replaced) + " replaced";
    if (result.skipped > 0) message += "; " + counted(result.skipped, "file", "files") + " of yours kept";
    if (plan.missing > 0)
        message += "; " + counted(plan.missing, "entry", "entries") + " not extracted (" + quoted(plan.first_missing) +
                   (plan.missing_why.empty() ? "" : ": " + plan.missing_why) + ")";
    if (plan.kept_stored > 0) message += "; " + grouped(plan.kept_stored) + " " + stored_bytes_note(plan.kept_stored > 1);
    if (result.blocked > 0) message += "; " + grouped(result.blocked) + " not unpacked: " + result.trouble;
    draw_screen();
}

void ABM::unpack_all() {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return;
    std::string here = current_directory();
    std::string folder = here.empty() ? here : make_folder_named_after(here, arc_name.c_str());
    if (folder.empty()) {
        message = "Unpack all: no folder can be made for it in the current directory; nothing was unpacked";
        return draw_screen();
    }
    std::vector<int32_t> all(items.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    unpack_many(all, "", folder, "into " + printable(folder) + "/");
}

bool ABM::delete_asked(const std::vector<int32_t>& targets) {
    if (targets.empty()) return false;
    // A Delete the definitions do not give says so at once, with no question.
    if (!command_defined(kw_delete)) return true;
    std::string subject;
    if (marks.any()) {
        FolderTotals marked = marks.totals(FolderIndex::top);
        std::string one = marked.count == 1 ? entry_name(targets[0]) : std::string();
        subject = delete_subject(static_cast<int64_t>(marked.count), static_cast<int64_t>(marked.original),
                                 name_as_utf8(one, page_of(one)), "");
    } else if (selected_entry() >= 0) {
        std::string name = entry_name(selected_entry());
        subject = delete_subject(1, 0, name_as_utf8(name, page_of(name)), "");
    } else {
        uint32_t folder = folder_view.row(static_cast<size_t>(current)).id;
        const FolderTotals& inside = folders.totals(folder);
        subject = delete_subject(static_cast<int64_t>(targets.size()), static_cast<int64_t>(inside.original), "",
                                 name_as_utf8(folders.path(folder) + "/", names_code_page()));
    }
    if (ask(delete_question, subject) == Answer::Delete) return true;
    message = "Nothing was deleted";
    draw_screen();
    return false;
}

void ABM::remove_entry() {
    if (refuse_nested_delete()) return;
    std::vector<int32_t> targets = command_targets();
    // Every Delete asks first, naming what goes.
    if (!delete_asked(targets)) return;
    if (targets != std::vector<int32_t>{selected_entry()}) return remove_many(targets);
    std::string name = entry_name(selected_entry());
    std::string cut = cut_entry_note(items.position(static_cast<size_t>(selected_entry())), cut_position(), damaged_at, damage_in_stream);
    bool deleted = false;
    {
        ProgressLine line(console, "Delete", progress_delay);
        deleted = delete_entry(name.c_str(), selected_entry(), line.progress()) == 1;
    }
    message = command_message("Delete", name, cut, trouble);
    if (deleted) message = "Deleted " + quoted(name) + (cut.empty() ? "" : "; " + cut);
    load_list();
    // The bar stands where it stood: on the entry that followed the deleted
    // one, or on the last when the deleted one was last.  The list is read
    // as far as that entry, and sorted again when it was sorted.
    if (!wait_for_row(current)) quit_asked = true;
    current = std::clamp(current, 0, std::max(0, static_cast<int32_t>(items.size()) - 1));
    draw_screen();
}

void ABM::remove_many(const std::vector<int32_t>& indexes) {
    std::vector<int32_t> was_marked = marks.entries();
    RowName kept = row_left_after(indexes);
    int32_t rows_going_before = folder_view.is_open() ? 0 : sorting.flat_rows_before(current, indexes);
    std::vector<DeleteTarget> targets;
    for (int32_t i : indexes) targets.push_back(DeleteTarget{entry_name(i), i});
    std::string said = counted(static_cast<int64_t>(targets.size()), "entry", "entries");
    {
        ProgressLine line(console, "Delete", progress_delay);
        delete_entries(targets, line.progress());
    }
    bool deleted = trouble.empty();
    message = deleted ? "Deleted " + said : "Delete of " + said + ": " + trouble;
    if (deleted && !passed_over.empty()) message = "Delete of " + said + ": " + passed_over + "; the others were deleted";
    load_list();
    // Nothing changed: the entries stand where they stood and keep their marks.
    if (!deleted && !was_marked.empty()) {
        if (!wait_for_entries(was_marked.back())) quit_asked = true;
        for (int32_t i : was_marked) mark_entry(i, true);
    }
    // The bar stays on the entry it was on, or on the one that followed it
    // when that was deleted too; in the folder view on that row of the
    // folder shown again.
    if (deleted && !reopen_folder) current -= rows_going_before;
    if (reopen_folder) {
        reopen_folder_view();
        if (deleted) current = row_named(kept);
    }
    if (!wait_for_row(current)) quit_asked = true;
    current = std::clamp(current, 0, std::max(0, shown_count() - 1));
    draw_screen();
}

ABM::RowName ABM::row_left_after(const std::vector<int32_t>& going) {
    RowName kept;
    if (!folder_view.is_open()) return kept;
    std::vector<bool> gone(items.size());
    for (int32_t i : going) gone[static_cast<size_t>(i)] = true;
    // A folder row stays while it stands for an entry that stays.
    auto stays = [&](const ViewRow& row) {
        if (row.kind == RowKind::Up) return true;
        if (row.kind == RowKind::Entry) return !gone[row.id];
        std::vector<bool> inside = folders.inside_flags(row.id);
        for (size_t e = 0; e < folders.entries(); ++e)
            if (inside[folders.folder_of(e)] && !gone[e]) return true;
        return false;
    };
    int32_t count = shown_count();
    // The row itself or the next that stays; else the one before it.
    for (int32_t step : {1, -1})
        for (int32_t r = current; r >= 0 && r < count; r += step) {
            ViewRow row = shown_list().row(static_cast<size_t>(r));
            if (!stays(row)) continue;
            kept.kind = row.kind;
            kept.name = row.kind == RowKind::Entry ? entry_name(static_cast<int32_t>(row.id))
                        : row.kind == RowKind::Folder ? folders.path(row.id) : std::string();
            return kept;
        }
    return kept;
}

int32_t ABM::row_named(const RowName& kept) {
    int32_t count = shown_count();
    for (int32_t r = 0; r < count; ++r) {
        ViewRow row = shown_list().row(static_cast<size_t>(r));
        if (row.kind != kept.kind) continue;
        if (row.kind == RowKind::Up) return r;
        std::string name = row.kind == RowKind::Entry ? entry_name(static_cast<int32_t>(row.id)) : folders.path(row.id);
        if (name == kept.name) return r;
    }
    return 0;
}
