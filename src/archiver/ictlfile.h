// Reads a line-oriented control file token by token: keywords from a table,
// words, integers, the rest of a line and delimited texts.  A comment runs
// from the comment character, wherever it stands, to the end of the line.
#pragma once

#include <cstdint>
#include <memory>

#include "text/text_file.h"

using owned_text = std::unique_ptr<char[]>;

class ictlfile {
public:
    ictlfile(const char* path, int32_t buffer_size, char comment);
    ictlfile(const ictlfile&) = delete;
    ictlfile& operator=(const ictlfile&) = delete;
    virtual ~ictlfile() = default;

    // Loads the next line that holds something to read; false at the end.
    // Whatever was left of the current line is dropped.
    bool next_line();

    // An index into a table of lower-case keywords ended by a null entry: the
    // first keyword that the next word is or begins with; -1 for none.
    int match_keyword(const char* const* table);
    // The same, but the longest keyword the word is or begins with, so that
    // "tar.gz" is not taken for "tar".
    int match_longest_keyword(const char* const* table);
    owned_text get_word();
    owned_text get_lower_word();
    owned_text get_rest();
    int get_int(int32_t& value);
    int copy_word(char* destination, int32_t n);
    int copy_lower_word(char* destination, int32_t n);
    int copy_rest(char* destination, int32_t n);
    owned_text get_delimited(char delimiter);

private:
    bool read_line();
    bool ensure_line();
    bool at_token();
    void skip_blanks();
    void skip_word();
    void skip_rest();
    bool is_blank(char c) const { return c == ' ' || c == '\t' || c == '\n'; }
    owned_text copy_out(int32_t from, int32_t to) const;
    static int copy_into(owned_text text, char* destination, int32_t n);

    std::unique_ptr<char[]> buffer;
    int32_t line_end = 0;
    int32_t cursor = -1;  // -1 until the first line has been read
    TextFile stream;
    bool good = true;
    int32_t buffer_size;
    char comment;
};
