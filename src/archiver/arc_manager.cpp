#include "archiver/arc_manager.h"

#include <cstdio>
#include <string>

#include "archive/kinds.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/message_text.h"
#include "archiver/name_pattern.h"
#include "archiver/private_folder.h"
#include "archiver/shell.h"
#include "archiver/tones.h"
#include "text/regx.h"

namespace {
const char* command_word(int command) {
    return command == kw_add ? "add" : command == kw_extract ? "extract" : "delete";
}

// The program a command line runs, for a message: its first word, without
// the folder.
std::string program_of(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return "the command";
    size_t end = line.find_first_of(" \t", start);
    return printable(base_name(line.substr(start, end == std::string::npos ? end : end - start)));
}
}  // namespace

int ArcManager::load_commands(const char* path) { return load_definitions(path); }

int ArcManager::make_command(str& text, const char* name) { return make_command_for(text, arc_name.c_str(), name); }

std::optional<std::string> ArcManager::name_for_archiver(const std::string& name) {
    if (kind < 0 || kind >= kind_count || !NameForms[kind].locale) return name;
    const NameForm& form = NameForms[kind];
    // The "\\" that vm keeps as the end of a double-byte character stays:
    // jlha matches a name of an MS-DOS header with its backslashes.
    CodePage page = form.archiver_reads ? *form.archiver_reads : code_page_of(name);
    std::optional<std::string> converted = name_in_locale(name, page);
    if (!converted)
        trouble = "the name cannot be written in the locale's code page (" + printable(locale_code_set()) +
                  "), and the archiver for " + kind_names[kind] + " matches names only in that form; nothing was run";
    return converted;
}

int ArcManager::make_command_for(str& text, const char* archive, const char* stored_name) {
    std::optional<std::string> handed = name_for_archiver(stored_name);
    if (!handed) return 0;
    const char* name = handed->c_str();
    regX archive_mark("%a");
    regX name_mark("%f");
    regX pattern_mark("%p");
    // All are found in the template's own text before anything is put in,
    // so a "%f" inside the archive path stays as it is.  "%p" is looked for
    // only where there is no "%f", so a template that has always run keeps
    // running as it did.
    int32_t at_archive = text.search(archive_mark, 0);
    int32_t at_name = text.search(name_mark, 0);
    regX* mark = &name_mark;
    std::string value = name;
    if (at_name < 0) {
        at_name = text.search(pattern_mark, 0);
        mark = &pattern_mark;
        value = exact_pattern(name);
    }
    if (at_archive < 0 || at_name < 0) return 0;
    std::string line = text.c_str();
    std::optional<std::string> path = sh_word_at(line, static_cast<size_t>(at_archive), archive);
    std::optional<std::string> entry = sh_word_at(line, static_cast<size_t>(at_name), value.c_str());
    if (!path || !entry) return 0;
    if (at_name > at_archive) {
        text.replace(*mark, entry->c_str(), at_name, 1);
        text.replace(archive_mark, path->c_str(), at_archive, 1);
    } else {
        text.replace(archive_mark, path->c_str(), at_archive, 1);
        text.replace(*mark, entry->c_str(), at_name, 1);
    }
    return 1;
}

bool ArcManager::command_available(int command) {
    size_t index = static_cast<size_t>(kind * commands_per_kind + command - kw_add);
    bool defined = kind >= 0 && kind < kind_count && index < CommandTable.size() &&
                   !(CommandTable[index].length() >= 3 && CommandTable[index].sub(0, 3) == "---");
    if (!defined) {
        sound_unavailable_tones();
        trouble = kind >= 0 && kind < kind_count
                      ? std::string("no ") + command_word(command) + " command is defined for " + kind_names[kind] +
                            " archives"
                      : "the file is no archive vm knows";
    }
    return defined;
}

int ArcManager::run_command(int command, const char* name) {
    trouble.clear();
    return command_available(command) ? run_command_on(command, arc_name.c_str(), name) : 0;
}

int ArcManager::run_command_on(int command, const char* archive, const char* name) {
    str line(CommandTable[static_cast<size_t>(kind * commands_per_kind + command - kw_add)]);
    if (!make_command_for(line, archive, name)) {
        if (!trouble.empty()) return 0;
        trouble = std::string("the ") + command_word(command) + " template for " + kind_names[kind] +
                  " lacks %a or %f (or %p), or puts one where it cannot be passed as plain text; nothing was run";
        return 0;
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    ShellRun run = run_shell_echoed(line.c_str());
    if (run.status != 0) {
        trouble = program_of(line.c_str()) +
                  (run.status < 0 ? std::string(" could not be run") : " ended with status " + std::to_string(run.status));
        if (!run.last_line.empty()) trouble += " (" + printable(run.last_line) + ")";
    }
    return 1;
}

int ArcManager::extract(const char* name, const char* dir) {
    trouble.clear();
    if (!dir) {
        run_command(kw_extract, name);
        return 1;
    }
    SavedLocation saved;
    save_drive_dir(saved);
    // Run only inside the target: extracting elsewhere would overwrite the
    // user's files in the current directory.
    if (set_drive_dir(dir))
        run_command(kw_extract, name);
    else
        trouble = "the folder " + quoted(dir) + " cannot be entered; nothing was run";
    restore_drive_dir(saved);
    return 1;
}
