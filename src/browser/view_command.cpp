// View: the name checked first, the entry extracted into a private folder of
// the view directory, only the entry's own file shown, the folder removed.
#include "browser/view_command.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <limits>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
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

// The free bytes of the file system that holds `dir`; the most there is when
// it cannot be told.
uint64_t free_bytes(const std::string& dir) {
    struct statvfs fs {};
    if (statvfs(dir.c_str(), &fs) != 0) return UINT64_MAX;
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}
}  // namespace

bool stays_inside(const std::string& name, CodePage page) {
    // Either slash separates folders in a stored name.
    std::string path = name;
    backslashes_to_slashes(path, 0, page);
    return stays_below(path) && !base_name(name, page).empty();
}

CommandOutcome ViewCommand::run() {
    // A folder's own entry in the flat list has no file to show: Enter opens
    // the folder view there.
    int32_t selected = abm.selected_entry();
    if (!abm.folder_view.is_open() && selected >= 0 && abm.folders.is_folder_entry(static_cast<size_t>(selected))) {
        if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return CommandOutcome::cancelled("");
        abm.open_folder(abm.folders.folder_of(static_cast<size_t>(selected)));
        abm.current = 0;
        abm.paint();
        return {};
    }
    abm.message.clear();
    std::string name = abm.entry_name(selected);
    std::string dir = program_config.expanded_view_directory();
    std::string cut = cut_entry_note(abm.items.position(static_cast<size_t>(selected)), abm.cut_position(), abm.damaged_at,
                                     abm.damage_in_stream);
    // Nothing is extracted, shown or removed for a name that would lead out
    // of the view directory, or without a view directory.
    CodePage page = abm.code_page_of(name);
    std::string file_name = base_name(name, page);
    // arj, asked for ".", loops for ever: no name of a folder is a file to show.
    if (file_name.empty() || file_name == "." || file_name == "..")
        return abm.show_outcome(
            CommandOutcome::failed("View " + quoted(name) + ": the entry has no file name to show; nothing was run"));
    if (!stays_inside(name, page))
        return abm.show_outcome(
            CommandOutcome::failed("View " + quoted(name) + ": the name leads out of the view directory; nothing was run"));
    if (dir.empty())
        return abm.show_outcome(CommandOutcome::failed(
            "View " + quoted(name) + ": " +
            (program_config.view_directory.empty()
                 ? "no view directory is configured"
                 : "the view directory is under ~/ and no home is known (HOME is unset, the password database names none)") +
            "; nothing was run"));
    make_private_directory(dir);
    if (std::optional<CommandOutcome> refused = refused_for_size(name, dir)) return abm.show_outcome(*refused);
    return extract_and_show(name, dir, cut);
}

std::optional<CommandOutcome> ViewCommand::refused_for_size(const std::string& name, const std::string& dir) {
    Entry entry;
    if (!abm.entry_at(abm.items.position(static_cast<size_t>(abm.selected_entry())), entry)) return std::nullopt;
    uint64_t size = entry.original, room = free_bytes(dir);
    std::string bytes = counted(static_cast<int64_t>(size), "byte", "bytes");
    if (size > room)
        return CommandOutcome::failed("View " + quoted(name) + ": the entry (" + bytes +
                                      ") is larger than the free space in the view directory (" +
                                      counted(static_cast<int64_t>(room), "byte", "bytes") + "); nothing was run");
    if (program_config.view_limit == 0 || size <= program_config.view_limit) return std::nullopt;
    if (abm.ask(view_large_question, quoted(name) + " is " + bytes + ", over the view limit of " +
                                         grouped(static_cast<int64_t>(program_config.view_limit))) == Answer::Proceed)
        return std::nullopt;
    return CommandOutcome::cancelled("View " + quoted(name) + ": cancelled; nothing was run");
}

CommandOutcome ViewCommand::extract_and_show(const std::string& name, const std::string& dir, const std::string& cut) {
    // Each view gets a fresh private folder inside the view directory,
    // removed afterwards with whatever the archiver left in it.
    std::string folder = make_private_folder(dir);
    if (folder.empty())
        return abm.show_outcome(
            CommandOutcome::failed("View " + quoted(name) + ": no private folder can be made in the view directory"));
    std::string too_long = abm.name_too_long(NameRoom(folder), name);
    if (!too_long.empty()) {
        remove_private_folder(folder);
        return abm.show_outcome(CommandOutcome::failed("View " + quoted(name) + ": " + too_long + "; nothing was run"));
    }
    CodePage page = abm.code_page_of(name);
    CommandOutcome extracted;
    abm.touches_encrypted = abm.targets.any_encrypted({abm.selected_entry()});
    {
        ProgressLine line(abm.console, "View", abm.progress_delay);
        extracted = abm.extract(name.c_str(), folder.c_str(), line.progress());
    }
    // Only the entry's own file is shown, never a link or whatever else the
    // archiver wrote, nor what a wrong password made.
    std::string path = find_extracted(folder, name, page, abm.archiver_form(name).value_or(""));
    if (abm.password_refused) path.clear();
    if (!path.empty() && !command_should_end()) {
        // An archive opened from the entry is browsed as this list is; a
        // signal while it waits for a key closes it, and its folder goes
        // before vm ends.
        CommandPaused browsing;
        if (std::optional<CommandOutcome> browsed = nested.browse(path, name, extracted)) {
            remove_private_folder(folder);
            return abm.show_outcome(*browsed);
        }
    }
    std::string trouble = extracted.words;
    if (path.empty() && extracted.done()) trouble = "no file " + quoted(base_name(name, page)) + " was extracted";
    if (!path.empty()) abm.restore_screen();
    int shown = path.empty() ? 0 : run_viewer(path);
    if (shown != 0 && trouble.empty())
        trouble = shown < 0 ? std::string(interrupt_pending() ? "the viewer was cancelled by Ctrl+C" : "no viewer can be run")
                            : "the viewer ended with status " + std::to_string(shown);
    remove_private_folder(folder);
    std::string said = command_message("View", name, cut, trouble);
    return abm.show_outcome(trouble.empty() ? CommandOutcome::done_with(said) : CommandOutcome::failed(said));
}
