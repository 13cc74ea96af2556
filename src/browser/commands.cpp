// The run loop and the View, Unpack and Delete commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/stale_folders.h"
#include "archiver/stop_signals.h"
#include "browser/abm.h"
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
}  // namespace

bool stays_inside(const std::string& name) {
    // Either slash separates folders in a stored name.
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return stays_below(path) && !base_name(name).empty();
}

std::string ABM::entry_name(int32_t index) {
    std::string line;
    size_t name_at = 0;
    entry_line(index, line, name_at);
    return line.substr(name_at);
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
    for (;;) {
        show_selection();
        read_while_idle();
        BrowserCommand command = read_command();
        if (command == BrowserCommand::Quit) break;
        if (command == BrowserCommand::Help) show_help();
        if (items.empty()) continue;
        // A hangup or SIGTERM during a command ends vm once it has cleaned
        // up; a Ctrl+C only cancels the command.
        std::optional<CommandUnderWay> under_way;
        if (command == BrowserCommand::View || command == BrowserCommand::Unpack || command == BrowserCommand::Delete) {
            under_way.emplace();
            remove_stale_folders(arc_name.c_str());
        }
        switch (command) {
        case BrowserCommand::View: view(); break;
        case BrowserCommand::Unpack: unpack(); break;
        case BrowserCommand::Delete: remove_entry(); break;
        default: break;
        }
        if (pending_stop_signal()) break;
    }
    // Leaving an archive opened from another, the outer list is drawn at once.
    if (depth == 0) restore_screen();
    return 1;
}

void ABM::view() {
    restore_screen();
    message.clear();
    std::string name = entry_name(current);
    std::string dir = program_config.expanded_view_directory();
    // Nothing is extracted, shown or removed for a name that would lead out
    // of the view directory, or without a view directory.
    if (base_name(name).empty()) {
        message = "View " + quoted(name) + ": the entry has no file name to show; nothing was run";
    } else if (!stays_inside(name)) {
        message = "View " + quoted(name) + ": the name leads out of the view directory; nothing was run";
    } else if (dir.empty()) {
        message = "View " + quoted(name) + ": no view directory is configured; nothing was run";
    } else {
        make_private_directory(dir);
        // Each view gets a fresh private folder inside the view directory,
        // removed afterwards with whatever the archiver left in it.
        std::string folder = make_private_folder(dir);
        if (folder.empty()) {
            message = "View " + quoted(name) + ": no private folder can be made in the view directory";
        } else {
            extract(name.c_str(), folder.c_str());
            // Only the entry's own file is shown, never a link or whatever
            // else the archiver wrote.
            std::string path = find_extracted(folder, name);
            if (!path.empty() && !command_should_end()) {
                // An archive opened from the entry is browsed as this list
                // is: a signal while it waits for a key acts at once.
                CommandPaused browsing;
                if (view_nested(path, name)) {
                    remove_private_folder(folder);
                    return;
                }
            }
            if (path.empty() && trouble.empty()) trouble = "no file " + quoted(base_name(name)) + " was extracted";
            int shown = path.empty() ? 0 : run_viewer(path);
            if (shown != 0 && trouble.empty())
                trouble = shown < 0 ? std::string(interrupt_pending() ? "the viewer was cancelled by Ctrl+C"
                                                                      : "no viewer can be run")
                                    : "the viewer ended with status " + std::to_string(shown);
            if (!trouble.empty()) message = "View " + quoted(name) + ": " + trouble;
            remove_private_folder(folder);
        }
    }
    draw_screen();
}

void ABM::unpack() {
    restore_screen();
    std::string name = entry_name(current);
    unpack_entry(name.c_str());
    message = trouble.empty() ? std::string() : "Unpack " + quoted(name) + ": " + trouble;
    draw_screen();
}

void ABM::remove_entry() {
    if (refuse_nested_delete()) return;
    restore_screen();
    std::string name = entry_name(current);
    delete_entry(name.c_str(), current);
    message = trouble.empty() ? std::string() : "Delete " + quoted(name) + ": " + trouble;
    load_list();
    current = 0;
    draw_screen();
}
