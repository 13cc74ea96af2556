// The run loop and the View, Unpack and Delete commands.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "browser/abm.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"

namespace {
// "~/" at the start of the view directory stands for the home directory, so
// that one installed configuration gives each user a folder of their own.
std::string view_directory() {
    const std::string& dir = program_config.view_directory;
    const char* home = std::getenv("HOME");
    if (dir.rfind("~/", 0) == 0 && home && *home) return home + dir.substr(1);
    return dir;
}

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

void remove_tree(const std::string& path) {
    // Depth first, and links are removed, never followed.
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
}

std::string base_name(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

bool stays_inside(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return !base_name(name).empty();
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
        default: break;
        }
    }
    restore_screen();
    return 1;
}

void ABM::view() {
    restore_screen();
    std::string name = entry_name(current);
    std::string dir = view_directory();
    // Nothing is extracted, shown or removed for a name that would lead out
    // of the view directory, or without a view directory.
    if (stays_inside(name) && !dir.empty()) {
        make_private_directory(dir);
        std::string folder = make_view_folder(dir);
        if (!folder.empty()) {
            extract(name.c_str(), folder.c_str());
            // The shipped extract templates drop stored directories; others
            // may keep them.
            std::string path = folder + "/" + name;
            if (access(path.c_str(), F_OK) != 0) path = folder + "/" + base_name(name);
            run_viewer(path);
            remove_tree(folder);
        }
    }
    draw_screen();
}

void ABM::unpack() {
    restore_screen();
    extract(entry_name(current).c_str(), nullptr);
    draw_screen();
}

void ABM::remove_entry() {
    restore_screen();
    delete_entry(entry_name(current).c_str());
    load_list();
    current = 0;
    draw_screen();
}
