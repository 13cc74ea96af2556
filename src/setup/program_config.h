// The program's own three-line configuration file, beside the program.
#pragma once

#include <cstdint>
#include <string>

struct ProgramConfig {
    std::string definition_file;
    std::string view_directory;
    std::string viewer_command;
    // An optional fourth line "names=CP" (or "names=auto"): the code page the
    // names are read in; empty when the file has no such line.
    std::string names;
    // A line "view_limit=SIZE" (bytes, or with K, M or G for KiB, MiB, GiB)
    // after the third: View asks first for an entry larger than that; 0 for
    // never.
    uint64_t view_limit = uint64_t(1) << 30;
    std::string file;  // the configuration file these came from

    // Reads the file that belongs to the program path, or ends the process
    // with "Can't open config file: " and exit status 2.
    static void load(const char* program_path);
    // The configuration file's name: a final ".xxx" becomes ".cfg", else
    // ".cfg" is appended.
    static std::string file_name(const std::string& program_path);
    // The view directory with a leading "~/" standing for the home
    // directory, so that one installed configuration gives each user a
    // folder of their own; empty when it starts so and no home is known.
    std::string expanded_view_directory() const;
};

// The process-wide configuration, filled once by load.
extern ProgramConfig program_config;

// The running program's own path, as the system gives it.
std::string program_path(const char* argv0);
