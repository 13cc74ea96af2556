#include "archiver/arc_manager.h"

#include <cstdio>
#include <string>

#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/shell.h"
#include "archiver/tones.h"
#include "text/regx.h"

int ArcManager::load_commands(const char* path) { return load_definitions(path); }

int ArcManager::make_command(str& text, const char* name) {
    regX archive_mark("%a");
    regX name_mark("%f");
    // Both are found in the template's own text before anything is put in,
    // so a "%f" inside the archive path stays as it is.
    int32_t at_archive = text.search(archive_mark, 0);
    int32_t at_name = text.search(name_mark, 0);
    if (at_archive < 0 || at_name < 0) return 0;
    std::string line = text.c_str();
    std::optional<std::string> path = sh_word_at(line, static_cast<size_t>(at_archive), arc_name.c_str());
    std::optional<std::string> entry = sh_word_at(line, static_cast<size_t>(at_name), name);
    if (!path || !entry) return 0;
    if (at_name > at_archive) {
        text.replace(name_mark, entry->c_str(), at_name, 1);
        text.replace(archive_mark, path->c_str(), at_archive, 1);
    } else {
        text.replace(archive_mark, path->c_str(), at_archive, 1);
        text.replace(name_mark, entry->c_str(), at_name, 1);
    }
    return 1;
}

int ArcManager::run_command(int command, const char* name) {
    size_t index = static_cast<size_t>(kind * commands_per_kind + command - kw_add);
    if (kind < 0 || kind >= kind_count || index >= CommandTable.size()) {
        sound_unavailable_tones();
        return 0;
    }
    str line(CommandTable[index]);
    if (line.length() >= 3 && line.sub(0, 3) == "---") {
        sound_unavailable_tones();
        return 0;
    }
    if (!make_command(line, name)) return 0;
    std::fputc('\n', stdout);
    std::fflush(stdout);
    run_shell(line.c_str());
    return 1;
}

int ArcManager::extract(const char* name, const char* dir) {
    if (!dir) {
        run_command(kw_extract, name);
        return 1;
    }
    SavedLocation saved;
    save_drive_dir(saved);
    // Run only inside the target: extracting elsewhere would overwrite the
    // user's files in the current directory.
    if (set_drive_dir(dir)) run_command(kw_extract, name);
    restore_drive_dir(saved);
    return 1;
}

int ArcManager::delete_entry(const char* name) {
    in.close();
    run_command(kw_delete, name);
    in.open(arc_name.c_str());
    detect();
    return 1;
}
