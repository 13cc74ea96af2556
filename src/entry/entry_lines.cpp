/*
 * Turns the entry an archive walk has just decoded into one line at the end of a LineBlock. The
 * plain form starts from the archive's own put_item and then escapes or converts the name at its
 * end, while the script forms fill a ListedEntry for the JSON or CSV writers. Both ask room() for
 * an upper bound first and call end_at() last, so a line counts only once it is complete.
 */
#include "entry/entry_lines.h"

#include <cstring>

#include "archive/arc_browser.h"
#include "entry/name_breaks.h"
#include "text/code_page.h"
#include "text/terminal_text.h"

void LineBlock::append(std::string_view text) {
    char* p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    end_at(p + text.size());
}

// A Unicode path wins and is appended as it is. Otherwise `stored` may come to view `scratch`, so
// `out` and `scratch` must be different strings.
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

namespace {
// The stamps' fields hold any bits: a date that is none is no time.
bool take_time(const ArcBrowser& a, ListedTime& t) {
    if (a.month < 1 || a.month > 12 || a.day < 1 || a.hour > 23 || a.minute > 59 || a.second > 59) return false;
    // The year field counts from 1980: 46 gives 2026.
    t = {a.year + 1980, a.month, a.day, a.hour, a.minute, a.second, a.zone_known, a.zone_minutes};
    return true;
}
}  // namespace

void EntryLines::put(const ArcBrowser& a, LineBlock& out) {
    if (form == ListingForm::Plain)
        put_plain(a, out);
    else
        put_script(a, out);
}

void EntryLines::put_plain(const ArcBrowser& a, LineBlock& out) {
    auto finish = [&](char* from, char* to) {
        // Masked before the line break goes in, which is itself a control byte.
        if (terminal) mask_terminal_controls(from, to);
        *to++ = '\n';
        out.end_at(to);
    };
    std::string_view stored = a.stored_name();
    size_t high = convert_names ? first_high_byte(stored) : std::string_view::npos;
    // A name in ASCII reads the same in every code page: the line stays as it is.
    if (!convert_names || (high == std::string_view::npos && !a.entry_backslash_folders && a.entry_unicode_path.empty())) {
        // Room for the name twice over, should it need escapes.
        char* p = out.room(2 * a.item_room() + 1);
        char* end_of_line = a.put_item(p);
        finish(p, escape_name_breaks(end_of_line - a.item_name_length(), end_of_line));
        return;
    }
    CodePage page = a.code_page_of(stored);
    // `high` is a real position here: an all-ASCII name gets past the test above only with a
    // Unicode path or backslash folders, and both are ruled out.
    if (a.entry_unicode_path.empty() && !a.entry_backslash_folders && !is_double_byte(page)) {
        // Converted over the stored name where put_item left it, from its
        // first byte beyond ASCII on; then room for it twice over.
        char* p = out.room(a.item_room() + 2 * utf8_room(stored.size()) + 1);
        char* name = a.put_item(p) - stored.size();
        finish(p, escape_name_breaks(name, put_as_utf8(name + high, stored.substr(high), page)));
        return;
    }
    char* p = out.room(a.item_room());
    size_t figures_length = static_cast<size_t>(a.put_item(p) - p) - a.item_name_length();
    text.assign(p, figures_length);
    append_converted(text, a, stored, scratch);
    // end_at() has not been called, so this is the same place in the block, but growing may have
    // moved the memory and `p` must not be used again.
    char* q = out.room(2 * text.size() + 1);
    std::memcpy(q, text.data(), text.size());
    finish(q, escape_name_breaks(q + figures_length, q + text.size()));
}

void EntryLines::put_script(const ArcBrowser& a, LineBlock& out) {
    std::string_view stored = a.stored_name();
    std::string_view shown = stored;
    if (!a.shown_as_stored(stored) || a.entry_backslash_folders) {
        name.clear();
        append_converted(name, a, stored, scratch);
        shown = name;
    }
    // JSON needs no masking, as its writer escapes controls; the CSV writer only quotes them.
    if (terminal && form == ListingForm::Csv) {
        // On a terminal, no control character of a name reaches it.
        name.assign(shown);
        mask_terminal_controls(name.data(), name.data() + name.size());
        shown = name;
    }
    ListedEntry& e = listed;
    e.name = shown;
    e.name_bytes = stored;
    // Compares addresses, not text: a name copied into `name` counts as changed even if its bytes
    // are equal, and name_bytes is then written.
    e.shown_as_stored = shown.data() == stored.data();
    e.size = a.original;
    e.packed = a.packed;
    e.has_packed = has_packed;
    e.ratio = a.ratio;
    // When this is false, e.time keeps an earlier entry's fields, and has_time stops them being
    // written.
    e.has_time = take_time(a, e.time);
    e.folder = (a.entry_marks & entry_folder) != 0 || (!stored.empty() && stored.back() == '/');
    e.link = (a.entry_marks & entry_link) != 0;
    e.encrypted = (a.entry_marks & entry_encrypted) != 0;
    e.position = a.entry_position;
    char* p = out.room(entry_room(e));
    out.end_at(form == ListingForm::Json ? put_json_entry(p, e, figures) : put_csv_entry(p, e, figures));
}
