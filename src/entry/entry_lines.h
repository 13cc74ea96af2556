// The lines of vmlist's entries, in each of its forms, written into blocks
// of memory: one listing goes out straight from one block, a listing in
// blocks of entries fills one block for each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "entry/listing_forms.h"

class ArcBrowser;

enum class ListingForm { Plain, Json, Csv };

// Bytes written in place, the room made first.
class LineBlock {
public:
    // Gives where `n` more bytes go.
    char* room(size_t n) {
        if (bytes.size() - used < n) bytes.resize(used + n + bytes.size());
        return bytes.data() + used;
    }
    // What was written at room()'s answer ends at `end`.
    void end_at(const char* end) { used = static_cast<size_t>(end - bytes.data()); }
    void append(std::string_view text);
    const char* data() const { return bytes.data(); }
    size_t size() const { return used; }
    void clear() { used = 0; }

private:
    std::vector<char> bytes;
    size_t used = 0;
};

// Appends the name of the entry decoded last as the listing shows it, in
// UTF-8; `scratch` is room for a name being converted.
void append_converted(std::string& out, const ArcBrowser& archive, std::string_view stored, std::string& scratch);

// Writes each entry's line as the archive's walk decodes it.  One for each
// thread that writes lines: it keeps the figures of the line before.
class EntryLines {
public:
    // `convert_names`: the plain form shows the names in UTF-8 (--names);
    // `terminal`: no control byte of a name reaches the terminal.
    EntryLines(ListingForm form, bool convert_names, bool terminal, bool has_packed)
        : form(form), convert_names(convert_names), terminal(terminal), has_packed(has_packed) {}
    // The line of the entry `a` decoded last, ended by its line break.
    void put(const ArcBrowser& a, LineBlock& out);

private:
    void put_plain(const ArcBrowser& a, LineBlock& out);
    void put_script(const ArcBrowser& a, LineBlock& out);

    ListingForm form;
    bool convert_names;
    bool terminal;
    bool has_packed;
    std::string text, name, scratch;
    ListedEntry listed;
    EntryFigures figures;
};
