// The help screen: the keys from the key table, the archive, the files in
// use, and which commands the definitions give for this archive's kind.
#include "browser/help_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "browser/abm.h"
#include "browser/key_lines.h"
#include "browser/name_cells.h"
#include "browser/palette.h"
#include "setup/program_config.h"
#include "text/code_page.h"

namespace {
constexpr uint8_t attr_text = Palette::list, attr_heading = Palette::header, attr_bar = Palette::bar;

std::string full_path(const char* path) {
    std::string whole = resolved_path(path);
    return whole.empty() ? path : whole;
}

struct HelpLine {
    std::string label;
    std::string text;  // stored bytes: shown as a name is
    uint8_t attr;
    bool words = false;  // breaks at blanks (a path breaks anywhere: it may hold blanks of its own)
};

std::vector<HelpLine> help_lines(const ABM& abm) {
    std::vector<HelpLine> lines{{"Keys", "", attr_heading}};
    // Keys that do the same stand on one line; F1 is this screen's own key,
    // and its title says so.
    for (const KeyGroup& g : key_groups())
        if (g.command != BrowserCommand::Help) lines.push_back({"  " + g.keys, g.what, attr_text, true});
    for (const Question* q : {&delete_question, &make_folder_question, &replace_one_question, &replace_many_question,
                              &replace_entries_question, &view_large_question})
        lines.push_back({std::string("  ") + q->when, question_keys(*q), attr_text, true});
    // Only the kinds whose readers tell encrypted entries and links mark them,
    // and any archive with an encrypted entry.
    if (abm.kind == kind_7z || abm.kind == kind_rar || abm.kind == kind_iso || abm.encrypted_count > 0)
        lines.push_back({"  # / @ before a name", "encrypted, its password asked once (F11 forgets) / a link", attr_text, true});
    if (abm.headers_encrypted)
        lines.push_back({"  Headers encrypted", "the archiver lists the entries with the password, asked first; Enter on "
                         "the empty list asks again; Delete and Add are not offered", attr_text, true});
    lines.push_back({"", "", attr_text});
    lines.push_back({"Archive", abm.setting.depth > 0 ? abm.shown_path() : full_path(abm.arc_name.c_str()), attr_text});
    lines.push_back({"Configuration file", program_config.file, attr_text});
    lines.push_back({"Definition file", program_config.definition_file, attr_text});
    lines.push_back({"View directory", program_config.expanded_view_directory(), attr_text});
    // A change to an archive the archiver lists cannot be checked by reading it.
    bool unchecked = abm.listed_by_its_archiver();
    bool extract = abm.command_defined(kw_extract), remove = abm.command_defined(kw_delete) && abm.setting.depth == 0 && !unchecked;
    std::string given = std::string("View ") + (extract ? "yes" : "no") + ", Unpack " + (extract ? "yes" : "no") +
                        ", Delete " + (remove ? "yes" : "no");
    if (!remove && (compressed_archive(abm.kind) || (abm.kind >= kind_gz && abm.kind <= kind_zst)))
        given += " (no archiver removes an entry from a compressed stream)";
    given += std::string(", Add ") + (abm.command_defined(kw_add) && abm.setting.depth == 0 && !unchecked ? "yes" : "no") + ", Test " +
             (abm.has_test_command() ? "yes" : "no");
    lines.push_back({std::string("Commands for ") + kind_name(abm.kind), given, attr_text});
    lines.push_back({"Names read as", std::string(code_page_name(abm.names_code_page())) +
                                          (abm.names_asked ? " (chosen)" : " (as the names suggest)"),
                     attr_text});
    return lines;
}
}  // namespace

namespace {
// The help's rows: each line's label, then its text over as many rows as it
// needs (a wide character never split over two), the label column blank on
// the rows after the first.
std::vector<std::vector<Cell>> help_rows(const std::vector<HelpLine>& lines, int columns) {
    constexpr int label_width = 22;
    std::vector<std::vector<Cell>> rows;
    for (const HelpLine& line : lines) {
        std::string label = " " + line.label;
        label.resize(std::max<size_t>(label.size() + 1, label_width), ' ');
        std::vector<Cell> head = name_cells(label, line.attr);
        if (static_cast<int>(head.size()) > columns) head.resize(static_cast<size_t>(columns));
        std::vector<Cell> text = name_cells(line.text, line.attr);
        size_t start = head.size(), width = static_cast<size_t>(std::max(1, columns - 1 - static_cast<int>(start)));
        for (size_t from = 0;;) {
            size_t to = std::min(text.size(), from + width);
            if (to < text.size() && to > from + 1 && text[to].part == CellPart::Right) --to;
            // Words go whole to the next row; the blank where it breaks is not shown.
            size_t next = to;
            if (line.words && to < text.size() && text[to].ch != ' ') {
                size_t blank = to;
                while (blank > from && text[blank - 1].ch != ' ') --blank;
                if (blank > from + 1) to = blank - 1, next = blank;
            } else if (line.words && to < text.size()) {
                next = to + 1;
            }
            std::vector<Cell> row = rows.empty() || from == 0 ? head : std::vector<Cell>(start, Cell{' ', line.attr});
            row.insert(row.end(), text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to));
            rows.push_back(std::move(row));
            from = next;
            if (from >= text.size()) break;
        }
    }
    return rows;
}
}  // namespace

int HelpScreen::draw_page(int page) {
    Console& console = abm.console;
    int columns = console.columns(), rows = console.rows();
    console.set_window(1, 1, columns, rows);
    console.set_attribute(attr_text);
    console.clear_window();
    std::vector<HelpLine> text = help_lines(abm);
    std::vector<std::vector<Cell>> lines = help_rows(text, columns);
    int room = std::max(1, rows - 3);
    // The blank row between the keys and the files goes first when the
    // rows are too few.
    if (static_cast<int>(lines.size()) > room) {
        text.erase(std::find_if(text.begin(), text.end(), [](const HelpLine& l) { return l.label.empty(); }));
        lines = help_rows(text, columns);
    }
    int pages = std::max(1, (static_cast<int>(lines.size()) + room - 1) / room);
    page = std::clamp(page, 0, pages - 1);
    std::string heading = " Velmora/2 v0.1: help";
    if (pages > 1) heading += ", page " + std::to_string(page + 1) + " of " + std::to_string(pages);
    std::vector<Cell> title = fit_cut_front(name_cells(heading, attr_bar), columns, attr_bar);
    console.put_cells(0, 0, title.data(), columns);
    for (int r = 0; r < room && page * room + r < static_cast<int>(lines.size()); ++r) {
        const std::vector<Cell>& line = lines[static_cast<size_t>(page * room + r)];
        console.put_cells(2 + r, 0, line.data(), static_cast<int>(line.size()));
    }
    std::string keys = pages == 1 ? " Any key returns to the list"
                       : page + 1 < pages ? " PgDn, Space: next page   PgUp: back   any other key returns to the list"
                                          : " PgUp: back   any other key returns to the list";
    std::vector<Cell> bar = fit_cut_front(name_cells(keys, attr_bar), columns, attr_bar);
    console.put_cells(rows - 1, 0, bar.data(), columns);
    return pages;
}

// PgDn and Space turn to the next page, PgUp to the one before, any other
// key returns; a resize draws the page again for the new size.
void HelpScreen::show() {
    int page = 0;
    for (;;) {
        int pages = draw_page(page);
        page = std::clamp(page, 0, pages - 1);
        Key key = abm.console.read_key();
        if (key.resized()) continue;
        if (pages > 1 && (key.named(key::PgDn) || key.is(' ')) && page + 1 < pages) {
            ++page;
            continue;
        }
        if (pages > 1 && key.named(key::PgUp) && page > 0) {
            --page;
            continue;
        }
        break;
    }
}
