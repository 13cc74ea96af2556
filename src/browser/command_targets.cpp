// Which entries Unpack and Delete act on: the marked ones, or those a folder
// row stands for, or the selected entry.
#include "browser/abm.h"

std::vector<int32_t> ABM::command_targets() {
    if (marks.any()) return marks.entries();
    int32_t entry = selected_entry();
    if (entry >= 0) return {entry};
    std::vector<int32_t> targets;
    if (selection.current < 0 || selection.current >= shown_count()) return targets;
    ViewRow row = shown_list().row(static_cast<size_t>(selection.current));
    if (row.kind != RowKind::Folder) return targets;
    std::vector<bool> inside = folders.inside_flags(row.id);
    for (size_t e = 0; e < folders.entries(); ++e)
        if (inside[folders.folder_of(e)]) targets.push_back(static_cast<int32_t>(e));
    return targets;
}

// Unpack of many keeps the paths below the folder shown.
std::string ABM::shown_folder() const {
    if (!folder_view.is_open()) return std::string();
    std::string path = folders.path(folder_view.folder());
    return path.empty() ? path : path + "/";
}
