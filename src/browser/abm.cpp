// The browser object, its entry list and its screen.
#include "browser/abm.h"

#include <algorithm>
#include <string>

#include "archive/report_format.h"
#include "setup/program_config.h"

namespace {
constexpr uint8_t attr_list = 0x1B, attr_bar = 0x30, attr_header = 0x1E, attr_key_numbers = 0x07;
constexpr int list_rows = 18;
constexpr int totals_row = 19;
constexpr int longest_row_text = 255;

constexpr char title_text[] = " Velmora/2 v0.1 (c) 2026 vm developers ";
static_assert(sizeof title_text - 1 == 39, "the fixed part of the title fills columns 1 to 39");
constexpr char column_header[] =
    " Original   Packed Ratio   Date   Time   Name                                ";
static_assert(sizeof column_header - 1 == 77, "the column header fills columns 2 to 78");
constexpr char key_bar[] = "1Help   2       3View   4       5Unpack 6       7       8Delete 9       10Quit  ";
static_assert(sizeof key_bar - 1 == 80, "the key bar fills the bottom row");

std::string frame_line(uint8_t left, uint8_t middle, uint8_t right) {
    std::string line(80, static_cast<char>(middle));
    line.front() = static_cast<char>(left);
    line.back() = static_cast<char>(right);
    return line;
}
}  // namespace

ABM::ABM(Console& c, const char* program, const char* archive) : ArcManager(archive), console(c) {
    ProgramConfig::load(program);
    load_commands(program_config.definition_file.c_str());
    reset_selection();
    saved_screen.resize(screen_columns * screen_rows * 2);
    console.save_rect(1, 1, screen_columns, screen_rows, saved_screen.data());
}

std::string& ABM::item_report(std::string& buf) {
    buf.clear();
    append_screen_entry(buf, static_cast<uint32_t>(original), static_cast<uint32_t>(packed), ratio, day, month, year,
                        hour, minute);
    name_start = static_cast<int32_t>(buf.size());
    buf.append(item_name.c_str(), static_cast<size_t>(item_name.length()));
    return buf;
}

std::string& ABM::bottom_report(std::string& buf) {
    buf.clear();
    append_screen_totals(buf, total_original, total_packed, average_ratio(), static_cast<uint32_t>(count),
                         file_word());
    return buf;
}

int ABM::load_list() {
    items.clear();
    std::string line;
    while (next(line)) items.add(line, name_start);
    return 1;
}

void ABM::reset_selection() {
    current = previous = top = 0;
    bottom = list_rows - 1;
}

void ABM::write_row(int row, const char* text, int length) {
    console.put_text(row + 3, 1, text, std::min(length, longest_row_text), attr_list);
}

void ABM::write_item(int row, int32_t index) {
    std::string_view line = items.line(static_cast<size_t>(index));
    write_row(row, line.data(), static_cast<int>(line.size()));
}

void ABM::paint_bar(int row, bool selected) { console.put_attributes(row + 3, 1, 78, selected ? attr_bar : attr_list); }

void ABM::draw_screen() {
    reset_selection();
    console.set_cursor_shape(CursorShape::Hidden);
    console.set_attribute(attr_list);
    console.clear_window();

    console.set_attribute(attr_bar);
    std::string report;
    str upper = str::upper_copy(top_report(report).c_str());
    std::string title = title_text;
    if (upper.length() < 40) title.append(static_cast<size_t>(40 - upper.length()), ' ');
    title.append(upper.c_str(), static_cast<size_t>(upper.length()));
    title += ' ';
    // Only the title row: a long path must not run on and scroll the screen.
    console.write_text(title.data(), std::min(static_cast<int>(title.size()), screen_columns));

    console.set_attribute(attr_list);
    console.move_to(1, 2);
    console.write_text(frame_line(0xC9, 0xCD, 0xBB).c_str());
    console.move_to(1, 24);
    console.write_text(frame_line(0xC8, 0xCD, 0xBC).c_str());
    for (int row = 3; row <= 23; ++row) {
        console.move_to(1, row);
        console.write_char(static_cast<char>(0xBA));
        console.move_to(80, row);
        console.write_char(static_cast<char>(0xBA));
    }
    console.move_to(1, 22);
    console.write_text(frame_line(0xC7, 0xC4, 0xB6).c_str());
    console.set_attribute(attr_header);
    console.move_to(2, 3);
    console.write_text(column_header);
    console.put_text(24, 0, key_bar, screen_columns, attr_bar);
    console.set_window(1, 1, screen_columns, screen_rows);

    console.set_attribute(attr_key_numbers);
    console.move_to(1, 25);
    console.write_text("1");
    const char* const key_numbers[] = {" 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", " 10"};
    for (int key = 2; key <= 10; ++key) {
        console.move_to(8 * (key - 1), 25);
        console.write_text(key_numbers[key - 2]);
    }

    int32_t shown = std::min<int32_t>(static_cast<int32_t>(items.size()), list_rows);
    for (int32_t i = 0; i < shown; ++i) write_item(i, i);
    // An empty list has no bar.
    if (shown > 0) paint_bar(0, true);
    bottom_report(report);
    write_row(totals_row, report.c_str(), static_cast<int>(report.size()));
}
