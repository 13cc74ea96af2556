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
#include "entry/name_breaks.h"
#include "setup/command_line.h"
#include "text/code_page.h"
#include "text/out_of_memory.h"
#include "text/terminal_text.h"

namespace {
// Why the file cannot be opened: the reader keeps no reason, so it is asked
// again in the same way.
int open_error(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno;
    close(fd);
    return EIO;
}

// Appends the entry's name as the listing prints it, in UTF-8.
void append_converted(std::string& out, const ArcBrowser& archive, std::string_view stored, std::string& scratch) {
    if (!archive.entry_unicode_path.empty()) {
        out.append(archive.entry_unicode_path);
        return;
    }
    CodePage page = archive.code_page_of(stored);
    if (archive.entry_backslash_folders) {
        scratch.assign(stored);
        backslashes_to_slashes(scratch, 0, page);
        stored = scratch;
    }
    append_as_utf8(out, stored, page);
}

void usage(std::FILE* out) {
    print_usage(out, "Usage: vmlist [OPTION]... FILE",
                {"Lists an archive's directory (pak, zip, lzh, arj, hyp, zoo, also behind a program or script stub;",
                 "tar, tar.gz, tar.bz2, tar.xz, tar.zst, ar and .deb, cpio; gz, bz2, xz, zst of one file)",
                 "as comma-separated lines: the header line, one line per entry (original size, packed size, ratio,",
                 "date, time, name), the totals line.  Reads no other file."});
}
}  // namespace

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    CommandLine command_line = read_command_line(argc, argv);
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
    bool convert_names = command_line.has("names");
    std::optional<CodePage> names;
    if (convert_names && !read_names_value(command_line.value("names"), names)) {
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
    // Lines gather in one large block, written whenever it fills.
    constexpr size_t block = 1 << 20;
    std::vector<char> out(block);
    char* end = out.data();
    bool terminal = isatty(STDOUT_FILENO), written = true;
    auto flush = [&] {
        size_t n = static_cast<size_t>(end - out.data());
        if (n > 0 && std::fwrite(out.data(), 1, n, stdout) != n) written = false;
        end = out.data();
    };
    // Makes room for `n` more bytes and gives where they go.
    auto room = [&](size_t n) {
        if (static_cast<size_t>(out.data() + out.size() - end) < n) {
            flush();
            if (out.size() < n) {
                out.resize(n);
                end = out.data();
            }
        }
        return end;
    };
    auto finish = [&](char* from, char* to) {
        if (terminal) mask_terminal_controls(from, to);
        *to++ = '\n';
        end = to;
    };
    std::string line;
    auto put = [&](const std::string& text) {
        char* p = room(text.size() + 1);
        std::memcpy(p, text.data(), text.size());
        finish(p, p + text.size());
    };
    put(archive.top_report(line));
    std::string text, scratch;
    auto print_entry = [&] {
        // Room for the name twice over, should it need escapes.
        char* p = room(2 * archive.item_room() + 1);
        char* end_of_line = archive.put_item(p);
        std::string_view stored = archive.stored_name();
        // A name in ASCII reads the same in every code page: the line stays as it is.
        bool plain = !convert_names || (is_ascii(stored) && !archive.entry_backslash_folders &&
                                        archive.entry_unicode_path.empty());
        if (plain) {
            finish(p, escape_name_breaks(end_of_line - archive.item_name_length(), end_of_line));
            return;
        }
        size_t figures = static_cast<size_t>(end_of_line - p) - archive.item_name_length();
        text.assign(p, figures);
        append_converted(text, archive, stored, scratch);
        end = p;
        char* q = room(2 * text.size() + 1);
        std::memcpy(q, text.data(), text.size());
        finish(q, escape_name_breaks(q + figures, q + text.size()));
    };
    // The names before the first one the guess could read otherwise go out
    // at once; from there on the directory is walked to its end for the
    // guess, then again, the lines from that entry on printed in the
    // guessed code page.
    int64_t printed = 0;
    bool guessed_later = false;
    while (archive.next_entry()) {
        if (archive.guess_names && archive.names_guess.any_high()) {
            guessed_later = true;
            break;
        }
        print_entry();
        ++printed;
    }
    if (guessed_later) {
        while (archive.next_entry()) {
        }
        CodePageGuess guess = archive.names_guess;
        archive.guess_names = false;
        archive.split_backslashes = true;
        archive.detect();
        archive.names_guess = guess;
        for (int64_t i = 0; i < printed && archive.next_entry(); ++i) {
        }
        while (archive.next_entry()) print_entry();
    }
    put(archive.bottom_report(line));
    flush();
    // Scripts keep working on what could be listed: the damage is said, the
    // status stays 0.
    if (archive.damaged_at != ArcBrowser::not_damaged)
        std::fprintf(stderr, "vmlist: %s: damaged at byte %llu%s; the entries before it are listed\n", file,
                     static_cast<unsigned long long>(archive.damaged_at),
                     archive.damage_in_stream ? " of the unpacked stream" : "");
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}
