#include "browser/message_line.h"

#include <algorithm>

#include "browser/name_cells.h"

namespace {
// A quoted name keeps at least this much of itself in a one-row message.
constexpr int least_name_cells = 6;
// The first of two rows breaks after a blank among its last cells.
constexpr int break_search = 20;

void append(CellRow& to, const CellRow& cells) { to.insert(to.end(), cells.begin(), cells.end()); }

// The message's cells with its first quoted name cut in its middle to
// `room` cells at most; the whole message when it quotes none.
CellRow with_name_cut(const std::string& message, int room, uint8_t attr, bool& quoted) {
    size_t open = message.find('`');
    size_t close = open == std::string::npos ? open : message.find("`: ", open + 1);
    quoted = close != std::string::npos;
    if (!quoted) return name_cells(message, attr);
    std::string_view text = message;
    CellRow cells = name_cells(text.substr(0, open + 1), attr);
    CellRow name = name_cells(text.substr(open + 1, close - open - 1), attr);
    if (static_cast<int>(name.size()) > room) name = fit_cut_middle(name, std::max(room, 2), attr);
    append(cells, name);
    append(cells, name_cells(text.substr(close), attr));
    return cells;
}

// The name's room when the rest of the message takes `rest` of `width` cells.
int name_room(const std::string& message, int width, uint8_t attr) {
    bool quoted = false;
    CellRow without = with_name_cut(message, 0, attr, quoted);
    return width - (static_cast<int>(without.size()) - 2);
}
}  // namespace

std::vector<CellRow> message_rows(const std::string& message, int width, uint8_t attr) {
    int line = width - 1;  // each row begins with a blank
    bool quoted = false;
    CellRow whole = name_cells(message, attr);
    if (static_cast<int>(whole.size()) > line && name_room(message, line, attr) >= least_name_cells)
        whole = with_name_cut(message, name_room(message, line, attr), attr, quoted);
    if (static_cast<int>(whole.size()) <= line) {
        CellRow row{Cell{' ', attr}};
        append(row, whole);
        return {row};
    }
    // Two rows: the name gives way first, so that the reason stays whole.
    int two_rows = 2 * line - break_search;
    whole = with_name_cut(message, std::max(least_name_cells, name_room(message, two_rows, attr)), attr, quoted);
    size_t split = static_cast<size_t>(line);
    for (size_t i = split; i > split - break_search; --i)
        if (whole[i - 1].ch == ' ') {
            split = i;
            break;
        }
    if (whole[split].part == CellPart::Right) --split;  // never between the halves of a wide character
    CellRow first{Cell{' ', attr}}, second{Cell{' ', attr}};
    first.insert(first.end(), whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(split));
    CellRow rest(whole.begin() + static_cast<std::ptrdiff_t>(split), whole.end());
    if (static_cast<int>(rest.size()) > line) rest = fit_cut_middle(rest, line, attr);
    append(second, rest);
    return {first, second};
}

void draw_over_key_bar(Console& console, const std::vector<CellRow>& rows, uint8_t attr) {
    int columns = console.columns();
    int row = console.rows() - static_cast<int>(rows.size());
    for (CellRow cells : rows) {
        cells.resize(static_cast<size_t>(columns), Cell{' ', attr});
        console.put_cells(row++, 0, cells.data(), columns);
    }
}
