// The run loop and the View, Unpack and Delete commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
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

// Each view gets a fresh private folder inside the view directory, removed
// afterwards with whatever the archiver left in it: a failed or partial
// extract, stored directories or a file of the same name leave nothing behind.
std::string make_view_folder(const std::string& dir) {
    std::string folder = dir + (dir.back() == '/' ? "" : "/") + "vm-XXXXXX";
    return mkdtemp(folder.data()) ? folder : std::string();
}
}  // namespace

bool stays_inside(const std::string& name, CodePage page) {
    // Either slash separates folders in a stored name.
    std::string path = name;
    backslashes_to_slashes(path, 0, page);
    return stays_below(path) && !base_name(name, page).empty();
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
    load_list();
    draw_screen();
    for (;;) {
        show_selection();
        read_while_idle();
        BrowserCommand command = read_command();
        if (command == BrowserCommand::Quit) break;
        if (command == BrowserCommand::Help) show_help();
        if (items.empty()) continue;
        switch (command) {
        case BrowserCommand::View: view(); break;
        case BrowserCommand::Unpack: unpack(); break;
        case BrowserCommand::Delete: remove_entry(); break;
        case BrowserCommand::Names: next_names_code_page(); break;
        default: break;
        }
    }
    restore_screen();
    return 1;
}

void ABM::view() {
    restore_screen();
    message.clear();
    std::string name = entry_name(current);
    std::string dir = program_config.expanded_view_directory();
    // Nothing is extracted, shown or removed for a name that would lead out
    // of the view directory, or without a view directory.
    CodePage page = code_page_of(name);
    if (base_name(name, page).empty()) {
        message = "View " + quoted(name) + ": the entry has no file name to show; nothing was run";
    } else if (!stays_inside(name, page)) {
        message = "View " + quoted(name) + ": the name leads out of the view directory; nothing was run";
    } else if (dir.empty()) {
        message = "View " + quoted(name) + ": no view directory is configured; nothing was run";
    } else {
        make_private_directory(dir);
        std::string folder = make_view_folder(dir);
        if (folder.empty()) {
            message = "View " + quoted(name) + ": no private folder can be made in the view directory";
        } else {
            extract(name.c_str(), folder.c_str());
            // Only the entry's own file is shown, never a link or whatever
            // else the archiver wrote.
            std::string path = find_extracted(folder, name, page, name_for_archiver(name).value_or(""));
            if (path.empty() && trouble.empty()) trouble = "no file " + quoted(base_name(name, page)) + " was extracted";
            int shown = path.empty() ? 0 : run_viewer(path);
            if (shown != 0 && trouble.empty())
                trouble = shown < 0 ? std::string("no viewer can be run")
                                    : "the viewer ended with status " + std::to_string(shown);
            if (!trouble.empty()) message = "View " + quoted(name) + ": " + trouble;
            remove_tree(folder);
        }
    }
    message = name_as_utf8(message, code_page_of(message));
    draw_screen();
}

void ABM::unpack() {
    restore_screen();
    std::string name = entry_name(current);
    unpack_entry(name.c_str());
    message = trouble.empty() ? std::string() : "Unpack " + quoted(name) + ": " + trouble;
    message = name_as_utf8(message, code_page_of(message));
    draw_screen();
}

void ABM::remove_entry() {
    restore_screen();
    std::string name = entry_name(current);
    // The names in the message are stored bytes: they read as in the list
    // (the delete reads the archive afresh, and the guess with it).
    CodePage page = code_page_of(name);
    delete_entry(name.c_str(), current);
    message = trouble.empty() ? std::string() : "Delete " + quoted(name) + ": " + trouble;
    message = name_as_utf8(message, valid_utf8(message) && !names_asked ? CodePage::Utf8 : page);
    load_list();
    current = 0;
    draw_screen();
}
