// vmlist FILE: lists an archive's directory through the reader, one line per
// entry between the header line and the totals line.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive/arc_browser.h"
#include "text/out_of_memory.h"

namespace {
// A stored name must not send escape sequences to the user's terminal.
void mask_control_bytes(std::string& line) {
    for (char& c : line) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) c = '?';
    }
}
}  // namespace

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    if (argc < 2) {
        std::fputs("usage: vmlist FILE\n", stderr);
        return 2;
    }
    ArcBrowser archive(argv[1]);
    if (!archive.in.good()) {
        std::fprintf(stderr, "vmlist: cannot open %s\n", argv[1]);
        return 2;
    }
    if (!archive.valid()) {
        std::fprintf(stderr, "vmlist: %s: not a recognised archive\n", argv[1]);
        return 1;
    }
    static char out_buffer[1 << 20];
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    bool terminal = isatty(STDOUT_FILENO);
    std::string line;
    auto put = [&](std::string& text) {
        if (terminal) mask_control_bytes(text);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
    };
    put(archive.top_report(line));
    while (archive.next(line)) put(line);
    put(archive.bottom_report(line));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
