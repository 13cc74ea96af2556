// vmlist FILE: lists an archive's directory through the reader, one line per
// entry between the header line and the totals line.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive/arc_browser.h"
#include "text/out_of_memory.h"

namespace {
// A stored name must not send escape sequences to the user's terminal.
void mask_control_bytes(std::string& text, size_t from = 0) {
    for (size_t i = from; i < text.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 32 || b == 127) text[i] = '?';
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
    // Lines gather in one large block, written whenever it fills.
    constexpr size_t block = 1 << 20;
    std::string out, line;
    out.reserve(block + 4096);
    bool terminal = isatty(STDOUT_FILENO), written = true;
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) written = false;
        out.clear();
    };
    auto put = [&](std::string& text) {
        if (terminal) mask_control_bytes(text);
        out += text;
        out += '\n';
        if (out.size() >= block) flush();
    };
    put(archive.top_report(line));
    while (archive.next_entry()) {
        size_t from = out.size();
        archive.append_item(out);
        if (terminal) mask_control_bytes(out, from);
        out += '\n';
        if (out.size() >= block) flush();
    }
    put(archive.bottom_report(line));
    flush();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}
