#include "setup/program_config.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "archiver/file_calls.h"
#include "text/text_file.h"

ProgramConfig program_config;

namespace {
constexpr int longest_value = 255;

std::string read_value(TextFile& file) {
    char buf[longest_value];
    bool met_line_feed = false;
    int n = file.read_line(buf, longest_value, met_line_feed);
    return std::string(buf, static_cast<size_t>(n));
}
// "123", "64K", "512M", "2G": bytes, KiB, MiB, GiB; nothing for anything else.
std::optional<uint64_t> size_value(const std::string& text) {
    size_t digits = text.find_first_not_of("0123456789");
    std::string unit = digits == std::string::npos ? "" : text.substr(digits);
    if (digits == 0 || text.empty() || unit.size() > 1 || text.size() - unit.size() > 12) return std::nullopt;
    uint64_t value = std::stoull(text.substr(0, text.size() - unit.size()));
    int shift = unit.empty() ? 0 : unit == "K" || unit == "k" ? 10 : unit == "M" || unit == "m" ? 20 : unit == "G" || unit == "g" ? 30 : -1;
    if (shift < 0) return std::nullopt;
    return value << shift;
}
}  // namespace

std::string ProgramConfig::file_name(const std::string& path) {
    size_t n = path.size();
    bool extension = n >= 4 && path[n - 4] == '.' && path.find('/', n - 3) == std::string::npos;
    return (extension ? path.substr(0, n - 4) : path) + ".cfg";
}

void ProgramConfig::load(const char* path) {
    std::string name = file_name(path ? path : "");
    TextFile file(name.c_str());
    if (!file.is_open()) {
        std::printf("Can't open config file: %s\n", name.c_str());
        std::fflush(stdout);
        std::exit(2);
    }
    program_config.file = name;
    // A line of more than 255 characters goes on in the next value.
    program_config.definition_file = read_value(file);
    program_config.view_directory = read_value(file);
    program_config.viewer_command = read_value(file);
    program_config.names.clear();
    program_config.view_limit = ProgramConfig().view_limit;
    // The lines after the third, each "NAME=value"; others are passed over.
    for (int i = 0; i < 8; ++i) {
        std::string line = read_value(file);
        if (line.rfind("names=", 0) == 0) program_config.names = line.substr(6);
        if (line.rfind("view_limit=", 0) == 0)
            if (std::optional<uint64_t> limit = size_value(line.substr(11))) program_config.view_limit = *limit;
    }
}

std::string program_path(const char* argv0) {
    std::string buf(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n > 0 && static_cast<size_t>(n) < buf.size()) return buf.substr(0, static_cast<size_t>(n));
    return argv0 ? argv0 : "";
}

std::string ProgramConfig::expanded_view_directory() const {
    if (view_directory.rfind("~/", 0) != 0) return view_directory;
    // Never the literal "~": a folder of that name would stand in the
    // current directory, where removing it by hand risks the real home.
    std::string home = home_directory();
    return home.empty() ? std::string() : home + view_directory.substr(1);
}
