#include "entry/script_listing.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "archive/arc_browser.h"
#include "entry/listing_forms.h"
#include "entry/listing_walk.h"
#include "text/code_page.h"
#include "text/terminal_text.h"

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
    t = {a.year + 1980, a.month, a.day, a.hour, a.minute, a.second, a.zone_known, a.zone_minutes};
    return true;
}

class ScriptWriter {
public:
    ScriptWriter(ArcBrowser& archive, ScriptForm form)
        : a(archive), form(form), terminal(isatty(STDOUT_FILENO)), block(block_size) {
        // The members of a compressed stream have no packed size of their own.
        has_packed = !compressed_archive(a.kind);
    }

    void head() {
        std::string line;
        if (form == ScriptForm::Csv) {
            append_csv_header(line);
        } else {
            std::string path(a.arc_name.c_str(), static_cast<size_t>(a.arc_name.length()));
            append_json_archive(line, {kind_name(a.kind), path, a.self_extracting, code_page_name(a.names_code_page())});
        }
        put(line);
    }

    void entry() {
        std::string_view stored = a.stored_name();
        std::string_view shown = stored;
        if (!a.shown_as_stored(stored) || a.entry_backslash_folders) {
            name.clear();
            append_converted(name, a, stored, scratch);
            shown = name;
        }
        if (terminal && form == ScriptForm::Csv) {
            // On a terminal, no control character of a name reaches it.
            name.assign(shown);
            mask_terminal_controls(name.data(), name.data() + name.size());
            shown = name;
        }
        ListedEntry& e = listed;
        e.name = shown;
        e.name_bytes = stored;
        e.shown_as_stored = shown.data() == stored.data();
        e.size = a.original;
        e.packed = a.packed;
        e.has_packed = has_packed;
        e.ratio = a.ratio;
        e.has_time = take_time(a, e.time);
        e.folder = (a.entry_marks & entry_folder) != 0 || (!stored.empty() && stored.back() == '/');
        e.link = (a.entry_marks & entry_link) != 0;
        e.encrypted = (a.entry_marks & entry_encrypted) != 0;
        e.position = a.entry_position;
        char* p = room(entry_room(e));
        end = form == ScriptForm::Json ? put_json_entry(p, e, figures) : put_csv_entry(p, e, figures);
    }

    void totals() {
        if (form == ScriptForm::Json) {
            ListedTotals t{static_cast<uint32_t>(a.count), a.total_original, a.total_packed, a.average_ratio(),
                           code_page_name(a.names_code_page()), std::nullopt};
            if (a.damaged_at != ArcBrowser::not_damaged) t.damaged_at = a.damaged_at;
            t.damage_in_stream = a.damage_in_stream;
            std::string line;
            append_json_totals(line, t);
            put(line);
        }
        flush();
    }

    // The first lines go out at once, before the walk goes on.
    void flush() {
        size_t n = static_cast<size_t>(end - block.data());
        if (n > 0 && std::fwrite(block.data(), 1, n, stdout) != n) written = false;
        end = block.data();
    }
    bool ok() { return std::fflush(stdout) == 0 && written; }

private:
    static constexpr size_t block_size = 1 << 20;
    // Makes room for `n` more bytes and gives where they go.
    char* room(size_t n) {
        if (static_cast<size_t>(block.data() + block.size() - end) < n) {
            flush();
            if (block.size() < n) {
                block.resize(n);
                end = block.data();
            }
        }
        return end;
    }
    void put(const std::string& text) { end = std::copy(text.begin(), text.end(), room(text.size())); }

    ArcBrowser& a;
    ScriptForm form;
    bool terminal;
    bool has_packed = true;
    bool written = true;
    std::vector<char> block;
    char* end = block.data();
    std::string name, scratch;
    ListedEntry listed;
    EntryFigures figures;
};
}  // namespace

int list_for_scripts(ArcBrowser& a, ScriptForm form) {
    ScriptWriter writer(a, form);
    writer.head();
    writer.flush();
    bool first = true;
    walk_listing(a, [&] {
        writer.entry();
        if (first) writer.flush();
        first = false;
    });
    writer.totals();
    return writer.ok() ? 0 : 1;
}
