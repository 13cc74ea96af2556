// Archives inside archives: View on an entry whose file is an archive vm
// knows opens it in a browser of its own, over the same screen, until it is
// left; its file lives in a private folder that goes when its list is left.
#include <cstdio>
#include <memory>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "browser/abm.h"
#include "browser/name_cells.h"
#include "setup/program_config.h"

namespace {
// An archive that holds itself (or a chain made to look so) ends here.
constexpr int deepest_nesting = 8;
constexpr char path_separator[] = " \u203A ";
}  // namespace

ABM::ABM(ABM& outer, const char* archive, const std::string& name) : ArcManager(archive), console(outer.console) {
    depth = outer.depth + 1;
    nested_path = outer.nested_path;
    if (nested_path.empty()) nested_path.push_back(outer.arc_name.c_str());
    nested_path.push_back(name);
    saved_screen = outer.saved_screen;
    slice_milliseconds = outer.slice_milliseconds;
    progress_delay = outer.progress_delay;
    // One password for the archive and those opened from it.
    password = outer.password;
    ask_password = [this](const std::string& note) { return ask_for_password(note); };
    reset_selection();
}

std::string ABM::shown_path() const {
    if (nested_path.empty()) return arc_name.c_str();
    std::string path;
    for (const std::string& part : nested_path) path += (path.empty() ? "" : path_separator) + part;
    return path;
}

bool ABM::view_nested(const std::string& path, const std::string& name) {
    // The file moves into a folder of its own, which outlives the view's
    // folder for as long as its list is open.
    std::string folder = make_private_folder(program_config.expanded_view_directory());
    if (folder.empty()) return false;
    std::string inner = folder + "/" + base_name(path);
    if (std::rename(path.c_str(), inner.c_str()) != 0) {
        remove_private_folder(folder);
        return false;
    }
    auto nested = std::make_unique<ABM>(*this, inner.c_str(), name);
    if (!nested->valid()) {
        nested.reset();
        std::rename(inner.c_str(), path.c_str());
        remove_private_folder(folder);
        return false;
    }
    std::string extract_trouble = trouble;
    if (depth + 1 > deepest_nesting) {
        message = "View " + quoted(name) + ": archives are opened " + std::to_string(deepest_nesting) +
                  " deep at most; this one is not opened";
    } else {
        nested->run();
        // What the archiver said while extracting it stays said.
        message = extract_trouble.empty() ? std::string() : "View " + quoted(name) + ": " + extract_trouble;
    }
    nested.reset();
    remove_private_folder(folder);
    message_seen = false;
    paint();
    return true;
}

bool ABM::refuse_nested_delete() {
    if (depth == 0) return false;
    message = "Delete " + quoted(entry_name(selected_entry())) +
              ": not offered inside a nested archive; nothing was changed";
    message_seen = false;
    paint();
    return true;
}

std::vector<Cell> ABM::title_path_cells(const std::string& report, int room, uint8_t attr) const {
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
