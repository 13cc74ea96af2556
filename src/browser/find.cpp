// Finding names: what a name shows to a search, Find on its prompt line,
// and the first letter typed in the list.
#include "browser/find.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "browser/abm.h"
#include "browser/list_model.h"
#include "browser/name_cells.h"
#include "browser/prompt_line.h"

char32_t fold_case(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    // Latin Extended-A: capitals and small letters alternate.
    if (c >= 0x100 && c <= 0x137) return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c + (c & 1);
    if (c >= 0x14A && c <= 0x177) return c | 1;
    if (c >= 0x460 && c <= 0x4FF && c != 0x4C0) return c >= 0x4C1 && c <= 0x4CE ? c + (c & 1) : c | 1;
    return c;
}

std::u32string shown_folded(std::string_view name) {
    std::u32string text;
    for (const Cell& cell : name_cells(name, 0)) {
        if (cell.part == CellPart::Right) continue;
        text += fold_case(cell.ch);
        for (char32_t mark : cell.marks)
            if (mark != 0) text += mark;
    }
    return text;
}

namespace {
bool printable_ascii(std::string_view bytes) {
    for (char c : bytes)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}
}  // namespace

bool shows_text(std::string_view name, const std::u32string& folded_text) {
    // A name of printable ASCII shows its bytes as they are, in every code
    // page: most names of a long list are compared without making cells.
    if (!printable_ascii(name)) return shown_folded(name).find(folded_text) != std::u32string::npos;
    size_t n = folded_text.size();
    if (n == 0) return true;
    if (n > name.size() || folded_text[0] >= 0x80) return false;
    auto small = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char32_t>(c + 32) : static_cast<char32_t>(c); };
    auto first = static_cast<char>(folded_text[0]);
    char capital = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
    // Most names do not hold the first character at all: memchr says so fastest.
    const char* begin = name.data();
    const char* last = begin + (name.size() - n);
    for (const char* at = begin; at <= last; ++at) {
        const void* small_at = std::memchr(at, first, static_cast<size_t>(last - at) + 1);
        const void* capital_at = capital == first ? nullptr : std::memchr(at, capital, static_cast<size_t>(last - at) + 1);
        if (!small_at && !capital_at) return false;
        at = static_cast<const char*>(!capital_at || (small_at && small_at < capital_at) ? small_at : capital_at);
        size_t i = 1;
        while (i < n && small(at[i]) == folded_text[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

// In the flat list the name is looked at where the walk left it, not copied:
// a search of a long list spends its time here.
bool Find::row_shows(int32_t row, const std::u32string& text, std::string& name) {
    const ListModel& list = abm.shown_list();
    if (!list.shows_paths()) return abm.shown_rows.name(row, name) && shows_text(name, text);
    if (row < 0 || row >= abm.shown_count()) return false;
    std::string_view stored;
    if (!abm.stored_name_at(abm.items.position(list.row(static_cast<size_t>(row)).id), stored)) return false;
    return abm.shown_as_stored(stored) ? shows_text(stored, text) : shows_text(abm.shown_name(stored), text);
}

void Find::start(int32_t from, int step) {
    search.running = false;
    int32_t n = abm.shown_count();
    if (n == 0 || wanted.empty()) return;
    search = Search{true, ((from % n) + n) % n, n, step, false, 0};
    // Going on past the selection means going round once the end is passed.
    if (step > 0 && from >= n) search.wrapped = true;
    if (step < 0 && from < 0) search.wrapped = true;
}

void Find::search_slice(PromptLine& prompt) {
    using clock = std::chrono::steady_clock;
    auto until = clock::now() + std::chrono::milliseconds(abm.slice_milliseconds);
    int32_t n = abm.shown_count();
    std::string name;
    for (int looked = 1; search.left > 0; ++looked) {
        int32_t row = search.next;
        if (row_shows(row, wanted, name)) {
            abm.selection.current = row;
            search.running = false;
            prompt.note = search.wrapped ? (search.step > 0 ? "went on from the top" : "went on from the bottom") : "";
            return;
        }
        --search.left;
        ++search.checked;
        search.next += search.step;
        if (search.next >= n || search.next < 0) {
            search.next = search.next < 0 ? n - 1 : 0;
            search.wrapped = true;
        }
        if (looked % 64 == 0 && clock::now() >= until) break;
    }
    if (search.left == 0) {
        search.running = false;
        prompt.note = "not found";
    } else {
        prompt.note = "looked at " + std::to_string(search.checked) + " of " + std::to_string(n);
    }
}

void Find::search_again(PromptLine& prompt, bool forward) {
    if (prompt.text.empty() && !last_find.empty()) {
        prompt.text = last_find;
        wanted = shown_folded(prompt.text);
    }
    prompt.note.clear();
    int32_t current = abm.selection.current;
    if (forward) start(current + 1, 1);
    else start(current - 1, -1);
}

bool Find::find_name(bool backward) {
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    PromptLine prompt("Find: ");
    Selection& selection = abm.selection;
    Console& console = abm.console;
    int32_t origin = selection.current;
    wanted.clear();
    search = Search{};
    // Shift+F7 from the list looks back for the text found last.
    if (backward && !last_find.empty()) {
        prompt.text = last_find;
        wanted = shown_folded(prompt.text);
        start(selection.current - 1, -1);
    }
    for (;;) {
        if (search.running) {
            search_slice(prompt);
            abm.show_selection();
            prompt.draw(console);
            console.show();
            if (search.running && !console.key_waiting()) continue;
        }
        abm.show_selection();
        prompt.draw(console);
        Key key;
        // F10 quits here as everywhere.
        if (!abm.read_prompt_key(key) || key.named(key::F10)) return false;
        if (key.resized()) continue;
        if (key.named(key::F7) || key.named(key::ShiftF7)) {
            search_again(prompt, key.named(key::F7));
            continue;
        }
        PromptKey taken = prompt.take(key);
        if (taken == PromptKey::Changed) {
            wanted = shown_folded(prompt.text);
            prompt.note.clear();
            // Each text is looked for from where the search began; until it
            // is found the bar stays where the shorter text put it.
            if (wanted.empty()) selection.current = origin;
            start(origin, 1);
            continue;
        }
        if (taken == PromptKey::Cancel) selection.current = origin;
        // Enter, Esc and any other key end the search.
        break;
    }
    if (!prompt.text.empty()) last_find = prompt.text;
    abm.draw_key_bar();
    abm.show_selection();
    return true;
}

bool Find::first_letter(char32_t typed) {
    char32_t wanted_first = fold_case(typed);
    const ListModel& list = abm.shown_list();
    std::string name;
    auto begins = [&](int32_t row) {
        // A first byte of ASCII shows as itself in every code page: most
        // rows of a long flat list are answered without reading the entry.
        ViewRow r = list.row(static_cast<size_t>(row));
        if (r.kind == RowKind::Entry && list.shows_paths()) {
            uint8_t first = abm.items.first_byte(r.id);
            if (first < 0x80) return fold_case(first) == wanted_first;
        }
        if (!abm.shown_rows.name(row, name)) return false;
        std::u32string shown = shown_folded(name);
        return !shown.empty() && shown[0] == wanted_first;
    };
    int32_t& current = abm.selection.current;
    for (int32_t i = current + 1;; ++i) {
        if (i >= abm.shown_count() && !abm.wait_for_entries(i)) return false;
        if (i >= abm.shown_count()) break;
        if (begins(i)) {
            current = i;
            return true;
        }
    }
    for (int32_t i = 0; i <= current && i < abm.shown_count(); ++i)
        if (begins(i)) {
            current = i;
            return true;
        }
    return true;
}
