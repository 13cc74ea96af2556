// The setting browsers are built from, and the title's path of a chain of
// archives opened from entries.
#include "browser/browser_setting.h"

#include <algorithm>

#include "archiver/arc_manager.h"
#include "archiver/message_text.h"
#include "browser/name_cells.h"
#include "setup/program_config.h"

namespace {
constexpr char path_separator[] = " \u203A ";
}  // namespace

BrowserSetting BrowserSetting::start(Console& console, const char* program_path) {
    BrowserSetting setting(console);
    ProgramConfig::load(program_path);
    ArcManager::load_commands(program_config.definition_file.c_str());
    if (!program_config.names.empty() && !read_names_value(program_config.names, setting.names_asked))
        setting.note = printable(program_config.file) + ": the names line asks for a code page vm does not know (" +
                       printable(program_config.names) + "); the names are read in the guessed one";
    setting.saved_screen.resize(static_cast<size_t>(console.columns() * console.rows()));
    console.save_rect(1, 1, console.columns(), console.rows(), setting.saved_screen.data());
    return setting;
}

BrowserSetting BrowserSetting::inner(const std::string& outer_archive, const std::string& name) const {
    // The same console, password and screen to give back; the names of the
    // inner archive are guessed from its own.
    BrowserSetting setting = *this;
    setting.depth = depth + 1;
    setting.names_asked.reset();
    setting.note.clear();
    if (setting.nested_path.empty()) setting.nested_path.push_back(outer_archive);
    setting.nested_path.push_back(name);
    return setting;
}

std::string BrowserSetting::shown_path(const std::string& archive) const {
    if (nested_path.empty()) return archive;
    std::string path;
    for (const std::string& part : nested_path) path += (path.empty() ? "" : path_separator) + part;
    return path;
}

std::vector<Cell> BrowserSetting::title_path_cells(const std::string& report, int room, uint8_t attr) const {
    // Each part is shown as a name is (its own bytes decide how), the kind
    // first; a long path loses its beginning, so the archive's own name stays.
    size_t kind_end = std::min(report.find(": "), report.size());
    size_t path_at = std::min(kind_end + 2, report.size());
    std::vector<Cell> kind = name_cells(std::string_view(report).substr(0, path_at), attr);
    std::vector<Cell> path;
    if (nested_path.empty()) path = name_cells(std::string_view(report).substr(path_at), attr);
    for (const std::string& part : nested_path) {
        if (!path.empty()) {
            std::vector<Cell> separator = name_cells(path_separator, attr);
            path.insert(path.end(), separator.begin(), separator.end());
        }
        std::vector<Cell> cells = name_cells(part, attr);
        path.insert(path.end(), cells.begin(), cells.end());
    }
    int path_room = room - static_cast<int>(kind.size());
    if (path_room > 1 && static_cast<int>(path.size()) > path_room) path = fit_cut_front(path, path_room, attr);
    kind.insert(kind.end(), path.begin(), path.end());
    return kind;
}
