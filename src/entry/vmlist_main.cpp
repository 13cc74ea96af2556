// vmlist FILE: lists an archive's directory through the reader, one line per
// entry between the header line and the totals line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/arc_browser.h"
#include "entry/script_listing.h"
#include "setup/command_line.h"
#include "text/code_page.h"
#include "text/out_of_memory.h"

namespace {
// Why the file cannot be opened: the reader keeps no reason, so it is asked
// again in the same way.
int open_error(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    close(fd);
    return EIO;
}

// The options of both programs, and the forms for scripts.
const OptionInfo vmlist_options[] = {
    option_table[0],
    option_table[1],
    option_table[2],
    {"json", nullptr, nullptr, "one JSON object a line: the archive, each entry, the totals (names as the screen shows them)"},
    {"csv", nullptr, nullptr, "CSV (RFC 4180) with a header row, one row per entry (names as the screen shows them)"},
    {nullptr, nullptr, nullptr, nullptr},
};

void usage(std::FILE* out) {
    print_usage(out, "Usage: vmlist [OPTION]... FILE",
                {"Lists an archive's directory (pak, zip, lzh, arj, hyp, zoo, rar, also behind a program or script",
                 "stub; 7z, cab, iso; tar, tar.gz, tar.bz2, tar.xz, tar.zst, ar and .deb, cpio; gz, bz2, xz, zst of one file)",
                 "as comma-separated lines: the header line, one line per entry (original size, packed size, ratio,",
                 "date, time, name), the totals line.  Reads no other file."},
                vmlist_options);
}

// Scripts keep working on what could be listed: the damage is said, the
// status stays 0.
void say_damage(const ArcBrowser& archive, const char* file) {
    if (archive.damaged_at == ArcBrowser::not_damaged) return;
    if (archive.entries_outside_file()) {
        std::fprintf(stderr,
                     "vmlist: %s: the entries' data lie outside the file (its first bytes are lost, or they are in "
                     "other parts): damaged at byte 0; the entries of its directory are listed\n",
                     file);
        return;
    }
    std::fprintf(stderr, "vmlist: %s: damaged at byte %llu%s; the entries before it are listed\n", file,
                 static_cast<unsigned long long>(archive.damaged_at),
                 archive.damage_in_stream ? " of the unpacked stream" : "");
}
}  // namespace

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    CommandLine command_line = read_command_line(argc, argv, vmlist_options);
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "vmlist: %s\n", command_line.error.c_str());
        usage(stderr);
        return 2;
    }
    if (command_line.has("help")) {
        usage(stdout);
        return 0;
    }
    if (command_line.has("version")) {
        std::printf("%s\n", version_text);
        return 0;
    }
    const char* file = command_line.file;
    if (!file) {
        std::fputs("usage: vmlist FILE\n", stderr);
        return 2;
    }
    // --names=CP prints the names converted from that code page to UTF-8,
    // --names=auto from the guessed one; without it the stored bytes.
    bool json = command_line.has("json"), csv = command_line.has("csv");
    if (json && csv) {
        std::fputs("vmlist: --json and --csv are two forms: give one\n", stderr);
        usage(stderr);
        return 2;
    }
    // The forms for scripts show the names as the screen does.
    bool convert_names = command_line.has("names") || json || csv;
    std::optional<CodePage> names;
    if (command_line.has("names") && !read_names_value(command_line.value("names"), names)) {
        std::fprintf(stderr, "vmlist: unknown code page in --names=%s\n", command_line.value("names").c_str());
        usage(stderr);
        return 2;
    }
    ArcBrowser archive(file);
    archive.guess_names = convert_names && !names;
    archive.names_asked = names;
    archive.split_backslashes = !archive.guess_names;
    if (!archive.in.good()) {
        std::fprintf(stderr, "vmlist: cannot open %s: %s\n", file, std::strerror(open_error(file)));
        return 2;
    }
    if (!archive.valid()) {
        std::fprintf(stderr, "vmlist: %s: not a recognised archive\n", file);
        return 1;
    }
    bool scripts = json || csv;
    int status = write_listing(archive, json ? ListingForm::Json : csv ? ListingForm::Csv : ListingForm::Plain,
                               convert_names);
    // The forms for scripts end with their last line out; the plain form's
    // lines may still wait in the buffer behind the messages.
    if (scripts && std::fflush(stdout) != 0) status = 1;
    say_damage(archive, file);
    if (scripts) return status;
    if (archive.headers_encrypted)
        std::fprintf(stderr, "vmlist: %s: the headers are encrypted; a password is needed to list the entries\n", file);
    return std::fflush(stdout) == 0 ? status : 1;
}
