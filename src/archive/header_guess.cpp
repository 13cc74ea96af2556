#include "archive/header_guess.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/arc_browser.h"

namespace {
struct HeaderMark {
    uint8_t byte;  // a byte every header of the kind holds
    uint32_t at;   // at this offset in it
    bool (*looks)(const uint8_t* h, size_t n);
};

// By kind, as the walk's steppers; zip has none (its places come from its
// central directory).
const HeaderMark kind_marks[kind_zoo + 1] = {{0x1A, 0, looks_like_pak}, {0, 0, nullptr},
                                             {'-', 2, looks_like_lzh},  {0x60, 0, looks_like_arj},
                                             {0x1A, 0, looks_like_hyp}, {0xDC, 0, looks_like_zoo}};

// Headers after the guessed one that must look right too: a few bytes of
// data that look like one header seldom lead to a second and a third.
constexpr int chain_checked = 3;
constexpr size_t scan_chunk = 64 * 1024;

bool chain_holds(ArcBrowser& w, const HeaderMark& mark, uint64_t at, std::vector<uint8_t>& look) {
    w.next_offset = at;
    for (int i = 0; i <= chain_checked; ++i) {
        uint64_t here = w.next_offset;
        if (here >= w.arc_size) return i > 0;
        int32_t got = 0;
        if (i > 0) got = w.in.read_at(here, look.data(), static_cast<int32_t>(look.size()));
        // An end mark ends the chain where it is, whatever it looks like.
        if (w.step_header() == Step::End) return i > 0;
        if (i > 0 && !mark.looks(look.data(), static_cast<size_t>(std::max(got, 0)))) return false;
    }
    return true;
}
}  // namespace

uint64_t guess_header(ArcBrowser& w, uint64_t from, uint64_t to) {
    if (w.kind < 0 || w.kind > kind_zoo || !kind_marks[w.kind].looks) return no_header;
    const HeaderMark& mark = kind_marks[w.kind];
    to = std::min(to, w.arc_size);
    std::vector<uint8_t> buffer(scan_chunk + longest_header_look), look(longest_header_look);
    for (uint64_t base = from; base < to; base += scan_chunk) {
        size_t got = w.in.read_past_window(base, buffer.data(), buffer.size());
        size_t span = static_cast<size_t>(std::min<uint64_t>(std::min<uint64_t>(scan_chunk, to - base), got));
        const uint8_t* b = buffer.data();
        for (size_t i = 0; i < span && i + mark.at < got;) {
            const void* hit = std::memchr(b + i + mark.at, mark.byte, got - i - mark.at);
            if (!hit) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(hit) - b) - mark.at;
            if (i >= span) break;
            if (mark.looks(b + i, got - i) && chain_holds(w, mark, base + i, look)) return base + i;
            ++i;
        }
        if (got < buffer.size()) break;
    }
    return no_header;
}
