/*
 * Reads a file byte by byte through one filter, with an end state that, once set, stays set; a
 * failed open starts in it.
 */
#include "text/text_file.h"

TextFile::TextFile(const char* path) : file(path ? std::fopen(path, "rb") : nullptr) { ended = file == nullptr; }

TextFile::~TextFile() {
    if (file) std::fclose(file);
}

int TextFile::get() {
    while (!ended) {
        int c = std::getc(file);
        if (c == EOF || c == 26) {
            ended = true;
            break;
        }
        if (c != '\r') return c;
    }
    return -1;
}

int TextFile::read_line(char* out, int limit, bool& met_line_feed) {
    met_line_feed = false;
    int n = 0;
    // With a limit of 3, "abc" and its line feed give 3 and false, then 0 and true.
    while (n < limit) {
        int c = get();
        if (c < 0) break;
        if (c == '\n') {
            met_line_feed = true;
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    return n;
}
