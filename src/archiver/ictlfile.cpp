/*
 * Splits a control file into tokens, holding one line at a time in a fixed buffer. next_line moves
 * to a line with something on it, and the token readers then advance a shared cursor towards
 * line_end, which is where a comment starts or the text stops. They do not go on to another line
 * by themselves: once the current one is used up they report nothing until next_line is called.
 * The copies they hand out are owned by the caller and outlast the line.
 */
#include "archiver/ictlfile.h"

#include <cstring>

ictlfile::ictlfile(const char* path, int32_t size, char comment_char)
    : buffer(new char[static_cast<size_t>(size) + 1]()), stream(path), buffer_size(size), comment(comment_char) {
    good = stream.is_open();
}

bool ictlfile::read_line() {
    if (!good) return false;
    if (stream.at_end()) {
        good = false;
        return false;
    }
    bool met_line_feed = false;
    int32_t n = stream.read_line(buffer.get(), buffer_size - 1, met_line_feed);
    // Nothing read at the end of the file is no line at all, while an empty line that had its line
    // feed still counts as one.
    if (n == 0 && !met_line_feed && stream.at_end()) {
        good = false;
        return false;
    }
    // The rest of an overlong line is dropped.
    if (n == buffer_size - 1 && !met_line_feed)
        for (int c = stream.get(); c >= 0 && c != '\n'; c = stream.get()) {
        }
    buffer[n] = '\0';
    cursor = 0;
    const char* c = static_cast<const char*>(std::memchr(buffer.get(), comment, static_cast<size_t>(n)));
    // The comment is left in the buffer and only cut off by line_end: "zip ; old" with the comment
    // character ; gives 4. get_delimited relies on the bytes beyond still being there.
    line_end = c ? static_cast<int32_t>(c - buffer.get()) : n;
    skip_blanks();
    return true;
}

bool ictlfile::next_line() {
    while (good) {
        if (!read_line()) break;
        if (cursor < line_end) return true;
    }
    return false;
}

// Loads a line only before the first read, while the cursor is still -1, so a token reader works
// without a call to next_line.
bool ictlfile::ensure_line() { return cursor >= 0 || read_line(); }

// Every token reader starts here: a line is loaded and something is left on it.
bool ictlfile::at_token() {
    if (!ensure_line()) return false;
    skip_blanks();
    return cursor < line_end;
}

void ictlfile::skip_blanks() {
    while (cursor < line_end && is_blank(buffer[cursor])) ++cursor;
}

void ictlfile::skip_word() {
    while (cursor < line_end && !is_blank(buffer[cursor])) ++cursor;
}

void ictlfile::skip_rest() {
    while (cursor < line_end && buffer[cursor] != '\n' && buffer[cursor] != comment) ++cursor;
}

owned_text ictlfile::copy_out(int32_t from, int32_t to) const {
    // A failed allocation gives null, which callers cannot tell from a line with no token left.
    owned_text text(new (std::nothrow) char[static_cast<size_t>(to - from) + 1]);
    if (!text) return nullptr;
    std::memcpy(text.get(), buffer.get() + from, static_cast<size_t>(to - from));
    text[to - from] = '\0';
    return text;
}

owned_text ictlfile::get_word() {
    if (!at_token()) return nullptr;
    int32_t start = cursor;
    skip_word();
    return copy_out(start, cursor);
}

owned_text ictlfile::get_lower_word() {
    owned_text word = get_word();
    if (word)
        for (char* c = word.get(); *c; ++c)
            if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + 32);
    return word;
}

owned_text ictlfile::get_rest() {
    if (!at_token()) return nullptr;
    int32_t start = cursor;
    skip_rest();
    owned_text text = copy_out(start, cursor);
    // Moves past any comment, so nothing more is read from this line.
    cursor = line_end;
    return text;
}

// The word is used up even when no keyword matches. Table order decides here: with "tar" before
// "tar.gz", the word "tar.gz" gives the index of "tar".
int ictlfile::match_keyword(const char* const* table) {
    owned_text word = get_lower_word();
    if (!word) return -1;
    for (int i = 0; table[i]; ++i)
        if (std::strncmp(word.get(), table[i], std::strlen(table[i])) == 0) return i;
    return -1;
}

int ictlfile::match_longest_keyword(const char* const* table) {
    owned_text word = get_lower_word();
    if (!word) return -1;
    int found = -1;
    size_t found_length = 0;
    for (int i = 0; table[i]; ++i) {
        size_t n = std::strlen(table[i]);
        // Only a strictly longer keyword replaces the one found, so among equal ones the first
        // stays.
        if (n > found_length && std::strncmp(word.get(), table[i], n) == 0) {
            found = i;
            found_length = n;
        }
    }
    return found;
}

// The result says only that there was a word, not that it was a number: "12ab" gives 12 and "abc"
// gives 0, both with 1 returned. Without a word, value is left alone.
int ictlfile::get_int(int32_t& value) {
    owned_text word = get_word();
    if (!word) return 0;
    const char* p = word.get();
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint32_t v = 0;  // wraps rather than overflowing
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<uint32_t>(*p - '0');
    value = static_cast<int32_t>(negative ? 0u - v : v);
    return 1;
}

int ictlfile::copy_into(owned_text text, char* destination, int32_t n) {
    if (!text) return 0;
    int32_t len = static_cast<int32_t>(std::strlen(text.get()));
    // Text of n bytes or more fills the destination with no terminating zero, and shorter text is
    // padded with zeros. With n = 4, "zip" ends in a zero and "cpio" does not.
    if (len >= n) {
        std::memcpy(destination, text.get(), static_cast<size_t>(n));
    } else {
        std::memcpy(destination, text.get(), static_cast<size_t>(len));
        std::memset(destination + len, 0, static_cast<size_t>(n - len));
    }
    return 1;
}

int ictlfile::copy_word(char* destination, int32_t n) { return copy_into(get_word(), destination, n); }
int ictlfile::copy_lower_word(char* destination, int32_t n) { return copy_into(get_lower_word(), destination, n); }
int ictlfile::copy_rest(char* destination, int32_t n) { return copy_into(get_rest(), destination, n); }

owned_text ictlfile::get_delimited(char delimiter) {
    if (!at_token()) return nullptr;
    if (buffer[cursor] == delimiter) ++cursor;
    // The closing delimiter is looked for up to the end of the line as read,
    // past the comment character.
    const char* start = buffer.get() + cursor;
    const char* close = std::strchr(start, delimiter);
    // An empty text counts as a missing one.
    if (!close || close == start) return nullptr;
    int32_t from = cursor;
    // The cursor stops on the closing delimiter, so the next call takes it as its opening one:
    // |a|b| gives a, then b.
    cursor = static_cast<int32_t>(close - buffer.get());
    return copy_out(from, cursor);
}
