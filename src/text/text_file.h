// A file read in text mode: carriage returns are dropped and a Ctrl-Z
// character ends the file.
#pragma once

#include <cstdio>

class TextFile {
public:
    explicit TextFile(const char* path);
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    bool is_open() const { return file != nullptr; }
    // The next character, or -1 at the end of the file.
    int get();
    // Reads up to a line feed, which is consumed and not stored; at most
    // `limit` characters.  Gives the count stored; `ended` tells whether a
    // line feed or the end of the file was met.
    int read_line(char* out, int limit, bool& met_line_feed);
    bool at_end() const { return ended; }

private:
    std::FILE* file = nullptr;
    bool ended = false;
};
