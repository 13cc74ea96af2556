// The entries a command acts on, and what they ask of it.
#include "browser/command_targets.h"

#include "browser/abm.h"

std::vector<int32_t> CommandTargets::command_targets() const {
    if (abm.marks.any()) return abm.marks.entries();
    int32_t entry = abm.selected_entry();
    if (entry >= 0) return {entry};
    std::vector<int32_t> targets;
    if (abm.current < 0 || abm.current >= abm.shown_count()) return targets;
    ViewRow row = abm.shown_list().row(static_cast<size_t>(abm.current));
    if (row.kind != RowKind::Folder) return targets;
    std::vector<bool> inside = abm.folders.inside_flags(row.id);
    for (size_t e = 0; e < abm.folders.entries(); ++e)
        if (inside[abm.folders.folder_of(e)]) targets.push_back(static_cast<int32_t>(e));
    return targets;
}

// Unpack of many keeps the paths below the folder shown.
std::string CommandTargets::shown_folder() const {
    if (!abm.folder_view.is_open()) return std::string();
    std::string path = abm.folders.path(abm.folder_view.folder());
    return path.empty() ? path : path + "/";
}

bool CommandTargets::any_encrypted(const std::vector<int32_t>& indexes) const {
    // The archiver needs the password to read the directory, for any entry.
    if (abm.listed_by_its_archiver()) return true;
    if (abm.encrypted_count == 0) return false;
    Entry entry;
    for (int32_t i : indexes)
        if (abm.entry_at(abm.items.position(static_cast<size_t>(i)), entry) && entry.has(EntryFlag::entry_encrypted))
            return true;
    return false;
}
