/*
 * Reads the options that stand before the file and prints the usage text, both by walking a table
 * up to its null name. Options are stored under their long name, so a caller asks has("help")
 * whether -h or --help was given. Reading stops at the first error, with the options before it
 * already stored, so callers check `error` first.
 */
#include "setup/command_line.h"

#include <cstring>

const char* const version_text = "Velmora/2 v0.1";

// vmlist copies the first three rows by index into its own table: keep their order, and add a new
// shared option there as well.
const OptionInfo option_table[] = {
    {"help", "h", nullptr, "print this text and end"},
    {"version", nullptr, nullptr, "print the version and end"},
    {"names", nullptr, "CP", "read the names in code page CP (CP437, CP866, Shift-JIS, ...), or guess it: auto"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {
const OptionInfo* find_long(const OptionInfo* table, const std::string& name) {
    for (const OptionInfo* o = table; o->name; ++o)
        if (name == o->name) return o;
    return nullptr;
}

const OptionInfo* find_short(const OptionInfo* table, char letter) {
    for (const OptionInfo* o = table; o->name; ++o)
        if (o->short_name && o->short_name[0] == letter && o->short_name[1] == 0) return o;
    return nullptr;
}
}  // namespace

// `otherwise` stands in only for an option not given; one given without a value yields "".
std::string CommandLine::value(const char* name, const std::string& otherwise) const {
    auto it = options.find(name);
    return it == options.end() ? otherwise : it->second;
}

CommandLine read_command_line(int argc, char** argv, const OptionInfo* table) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // What follows is the file even if it looks like an option: "-- -a.zip" names the file
        // "-a.zip".
        if (arg == "--") {
            if (i + 1 < argc) line.file = argv[i + 1];
            return line;
        }
        // Nothing after the file is read, so "a.zip --help" opens a.zip. An empty argument counts
        // as a file name too.
        if (arg.size() < 2 || arg[0] != '-') {
            line.file = argv[i];
            return line;
        }
        const OptionInfo* option = nullptr;
        std::string value;
        bool has_value = false;
        if (arg[1] == '-') {
            size_t equals = arg.find('=');
            // For "--names=CP866" `equals` is 7, so five characters from position 2 give "names";
            // without "=" npos takes the rest. The first "=" splits, and any later one stays in
            // the value.
            option = find_long(table, arg.substr(2, equals == std::string::npos ? equals : equals - 2));
            has_value = equals != std::string::npos;
            if (has_value) value = arg.substr(equals + 1);
        } else if (arg.size() == 2) {
            option = find_short(table, arg[1]);
        }
        if (!option) {
            line.error = "unknown option " + arg;
            return line;
        }
        // "--names=" passes here with an empty value, which is left for the caller to judge.
        if (option->value_name && !has_value) {
            // "--names CP" as well as "--names=CP".
            if (i + 1 >= argc) {
                line.error = std::string("option --") + option->name + " needs a value (--" + option->name + "=" +
                             option->value_name + ")";
                return line;
            }
            // The next argument is taken whatever it looks like: "--names --help" makes "--help"
            // the value.
            value = argv[++i];
        } else if (!option->value_name && has_value) {
            line.error = std::string("option --") + option->name + " takes no value";
            return line;
        }
        // A repeated option keeps its last value.
        line.options[option->name] = value;
    }
    return line;
}

void print_usage(std::FILE* out, const char* usage_line, const std::vector<std::string>& body,
                 const OptionInfo* table) {
    std::fprintf(out, "%s\n", usage_line);
    for (const std::string& l : body) std::fprintf(out, "%s\n", l.c_str());
    std::fprintf(out, "\nOptions (before the file; -- ends them):\n");
    for (const OptionInfo* o = table; o->name; ++o) {
        std::string form = std::string("--") + o->name;
        if (o->value_name) form += std::string("=") + o->value_name;
        if (o->short_name) form = std::string("-") + o->short_name + ", " + form;
        std::fprintf(out, "  %-22s %s\n", form.c_str(), o->what);
    }
}
