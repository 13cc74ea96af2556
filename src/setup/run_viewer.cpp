#include "setup/run_viewer.h"

#include "archiver/shell.h"
#include "setup/program_config.h"

int run_viewer(const std::string& file) {
    // Without a viewer the line would run the file itself: run nothing.
    if (program_config.viewer_command.find_first_not_of(" \t") == std::string::npos) return -1;
    // A viewer reads a word that begins with "-" or "+" as an option or a
    // command of its own; "./" keeps it the file's name.
    std::string path = !file.empty() && (file[0] == '-' || file[0] == '+') ? "./" + file : file;
    std::string line = program_config.viewer_command + " ";
    std::optional<std::string> word = sh_word_at(line, line.size(), path.c_str());
    if (!word) return -1;
    line += *word;
    return run_shell(line.c_str());
}
