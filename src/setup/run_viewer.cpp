#include "setup/run_viewer.h"

#include "archiver/shell.h"
#include "setup/program_config.h"

void run_viewer(const std::string& file) {
    // Without a viewer the line would run the file itself: run nothing.
    if (program_config.viewer_command.find_first_not_of(" \t") == std::string::npos) return;
    std::string line = program_config.viewer_command + " ";
    std::optional<std::string> word = sh_word_at(line, line.size(), file.c_str());
    if (!word) return;
    line += *word;
    run_shell(line.c_str());
}
