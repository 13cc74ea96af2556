// The options both programs read before the file: one table, so that the
// options and the usage text that lists them cannot drift apart.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct OptionInfo {
    const char* name;        // without the leading "--"
    const char* short_name;  // one letter after "-", or null
    const char* value_name;  // the value an option takes (--name=VALUE), or null for none
    const char* what;        // one line for the usage text
};

// The options, ended by a null name.
extern const OptionInfo option_table[];

struct CommandLine {
    // Options seen, by their long name; a value of "" for one without.
    std::map<std::string, std::string> options;
    const char* file = nullptr;  // the first argument after the options
    std::string error;           // why the line cannot be read; empty when it can

    bool has(const char* name) const { return options.count(name) > 0; }
    // The option's value, or `otherwise` when it was not given.
    std::string value(const char* name, const std::string& otherwise = "") const;
};

// Reads options up to the first argument that is none ("-" alone is a file
// name, "--" ends the options); arguments after the file are ignored.  An
// option with a value takes it as --name=VALUE or as the next argument.
CommandLine read_command_line(int argc, char** argv, const OptionInfo* table = option_table);

// The usage text: a line of what the program does, `body` as it stands
// (the keys, the files), then the options from the table.
void print_usage(std::FILE* out, const char* usage_line, const std::vector<std::string>& body,
                 const OptionInfo* table = option_table);

// The version line that --version prints.
extern const char* const version_text;
