// The option reader on a table with an option that takes a value, as the
// programs' own table may grow.
#include "setup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
const OptionInfo table[] = {
    {"help", "h", nullptr, "help"},
    {"names", nullptr, "CP", "code page"},
    {nullptr, nullptr, nullptr, nullptr},
};

// `args` must outlive the result, which points into it.
CommandLine read(std::vector<std::string>& args) {
    args.insert(args.begin(), "vm");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return read_command_line(static_cast<int>(argv.size()), argv.data(), table);
}
}  // namespace

TEST(CommandLine, OptionsWithAndWithoutValues) {
    struct Case {
        std::vector<std::string> args;
        std::string names;  // the value read, "-" for none
        const char* file;   // null for none
        std::string error;
    } cases[] = {
        {{"--names=866", "a.zip"}, "866", "a.zip", ""},
        {{"--names", "866", "a.zip"}, "866", "a.zip", ""},
        {{"--names=", "a.zip"}, "", "a.zip", ""},
        {{"-h", "--names=auto", "--", "-x.zip", "--names=1"}, "auto", "-x.zip", ""},
        {{"a.zip", "--names=866"}, "-", "a.zip", ""},
        {{"-", "x"}, "-", "-", ""},
        {{"--names"}, "-", nullptr, "option --names needs a value (--names=CP)"},
        {{"--help=1"}, "-", nullptr, "option --help takes no value"},
        {{"--name=866"}, "-", nullptr, "unknown option --name=866"},
        {{"-hx"}, "-", nullptr, "unknown option -hx"},
        {{"--"}, "-", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        CommandLine line = read(args);
        std::string label = c.args[0];
        EXPECT_EQ(line.error, c.error) << label;
        EXPECT_EQ(line.value("names", "-"), c.names) << label;
        EXPECT_EQ(line.file ? std::string(line.file) : std::string("(none)"), c.file ? c.file : "(none)") << label;
    }
}
