/*
 * Writes an archive's listing to stdout as plain lines, CSV or JSON. Text gathers in the block of
 * a ListingOutput, which passes it to stdout and remembers a failed write until the end, where it
 * becomes the return status. The entries are first offered to list_in_blocks; if that does not
 * finish, walk_listing carries on one entry at a time. The head goes into the block before the
 * entries and the totals after them, so each flush must keep that order.
 */
#include "entry/script_listing.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "archive/arc_browser.h"
#include "entry/block_listing.h"
#include "entry/listing_forms.h"
#include "entry/listing_walk.h"
#include "text/code_page.h"
#include "text/terminal_text.h"

namespace {
class ListingOutput {
public:
    // Lines gather in one large block, written whenever it fills.
    static constexpr size_t block_size = 1 << 20;

    // A failure sticks: later writes are still tried, but none sets `written` back to true.
    void write(const char* data, size_t n) {
        if (n > 0 && std::fwrite(data, 1, n, stdout) != n) written = false;
    }
    void flush() {
        write(block.data(), block.size());
        block.clear();
    }
    // Called after a line is added, so block_size is a threshold and not a cap: the block may pass
    // it by the last line's length.
    void flush_when_full() {
        if (block.size() >= block_size) flush();
    }
    bool ok() const { return written; }
    LineBlock block;

private:
    bool written = true;
};

// The plain form's head and totals lines, masked on a terminal as the entries' are.
void put_plain_line(LineBlock& out, const std::string& text, bool terminal) {
    // One byte more than the text is asked for, and the newline goes in after the masking, which
    // covers the text alone.
    char* p = out.room(text.size() + 1);
    std::copy(text.begin(), text.end(), p);
    if (terminal) mask_terminal_controls(p, p + text.size());
    p[text.size()] = '\n';
    out.end_at(p + text.size() + 1);
}

void put_head(LineBlock& out, ArcBrowser& a, ListingForm form, bool terminal) {
    std::string line;
    if (form == ListingForm::Plain) {
        put_plain_line(out, a.top_report(line), terminal);
    } else if (form == ListingForm::Csv) {
        append_csv_header(line);
        out.append(line);
    } else {
        std::string path(a.arc_name.c_str(), static_cast<size_t>(a.arc_name.length()));
        append_json_archive(line, {kind_name(a.kind), path, a.self_extracting, code_page_name(a.names_code_page())});
        out.append(line);
    }
}

// CSV matches neither branch and so gets no totals line.
void put_totals(LineBlock& out, ArcBrowser& a, ListingForm form, bool terminal) {
    std::string line;
    if (form == ListingForm::Plain) {
        put_plain_line(out, a.bottom_report(line), terminal);
    } else if (form == ListingForm::Json) {
        ListedTotals t{static_cast<uint32_t>(a.count), a.total_original, a.total_packed, a.average_ratio(),
                       code_page_name(a.names_code_page()), std::nullopt};
        // Left empty for an undamaged archive, so that the marker value not_damaged is not passed
        // on as a byte position.
        if (a.damaged_at != ArcBrowser::not_damaged) t.damaged_at = a.damaged_at;
        t.damage_in_stream = a.damage_in_stream;
        append_json_totals(line, t);
        out.append(line);
    }
}
}  // namespace

int write_listing(ArcBrowser& a, ListingForm form, bool convert_names) {
    bool terminal = isatty(STDOUT_FILENO);
    // The members of a compressed stream have no packed size of their own.
    EntryLines lines(form, convert_names, terminal, !compressed_archive(a.kind));
    ListingOutput out;
    put_head(out.block, a, form, terminal);
    // The first lines go out at once, before the walk goes on.
    if (form != ListingForm::Plain) out.flush();
    // The plain form's head still waits in out.block when the first block of entries arrives;
    // flushing before each write puts it out ahead of them. Later flushes find the block empty and
    // write nothing.
    BlockOutcome blocks = list_in_blocks(a, lines, block_settings(), [&](const LineBlock& text) {
        out.flush();
        out.write(text.data(), text.size());
    });
    if (!blocks.done) {
        // Blocks already written stay written. The archive is detected anew for the walk, which is
        // told through blocks.written how much is out; if nothing was, the caller's detection
        // still serves.
        if (blocks.written > 0) a.detect();
        bool first = true;
        walk_listing(
            a,
            [&] {
                lines.put(a, out.block);
                if (first && form != ListingForm::Plain) out.flush();
                first = false;
                out.flush_when_full();
            },
            blocks.written);
    }
    put_totals(out.block, a, form, terminal);
    out.flush();
    return out.ok() ? 0 : 1;
}
