#include "browser/message_line.h"

#include <algorithm>

#include "browser/name_cells.h"

namespace {
// A quoted name keeps at least this much of itself in a one-row message.
constexpr int least_name_cells = 6;
// The first of two rows breaks after a blank among its last cells.
constexpr int break_search = 20;

void append(CellRow& to, const CellRow& cells) { to.insert(to.end(), cells.begin(), cells.end()); }

// A message as the text up to its first quoted name, that name, and the rest.
struct MessageParts {
    CellRow head, name, tail;  // all in `head` when no name is quoted
    int room(int width) const { return width - static_cast<int>(head.size() + tail.size()); }
    // The message with the name cut in its middle to `room` cells at most.
    CellRow joined(int room, uint8_t attr) const {
        CellRow cells = head;
        append(cells, static_cast<int>(name.size()) > room ? fit_cut_middle(name, std::max(room, 2), attr) : name);
        append(cells, tail);
        return cells;
    }
};

MessageParts parts_of(const std::string& message, uint8_t attr) {
    size_t open = message.find('`');
    size_t close = open == std::string::npos ? open : message.find("`: ", open + 1);
    if (close == std::string::npos) return {name_cells(message, attr), {}, {}};
    std::string_view text = message;
    return {name_cells(text.substr(0, open + 1), attr), name_cells(text.substr(open + 1, close - open - 1), attr),
            name_cells(text.substr(close), attr)};
}
}  // namespace

std::vector<CellRow> message_rows(const std::string& message, int width, uint8_t attr) {
    int line = width - 1;  // each row begins with a blank
    MessageParts parts = parts_of(message, attr);
    CellRow whole = parts.joined(std::max(parts.room(line), least_name_cells), attr);
    if (static_cast<int>(whole.size()) <= line) {
        CellRow row{Cell{' ', attr}};
        append(row, whole);
        return {row};
    }
    // Two rows: the name gives way first, so that the reason stays whole.
    whole = parts.joined(std::max(parts.room(2 * line - break_search), least_name_cells), attr);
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
