// The help screen: the keys from the key table, the archive, the files in
// use, and which commands the definitions give for this archive's kind.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "browser/abm.h"
#include "browser/name_cells.h"
#include "setup/program_config.h"

namespace {
constexpr uint8_t attr_text = 0x1B, attr_heading = 0x1E, attr_bar = 0x30;

std::string full_path(const char* path) {
    std::string whole = resolved_path(path);
    return whole.empty() ? path : whole;
}

bool defined(int32_t kind, int command) {
    if (kind < 0 || kind >= kind_count) return false;
    const str& line = CommandTable[static_cast<size_t>(kind * commands_per_kind + command)];
    return std::strcmp(line.c_str(), not_available) != 0;
}

struct HelpLine {
    std::string label;
    std::string text;  // stored bytes: shown as a name is
    uint8_t attr;
};

std::vector<HelpLine> help_lines(const ABM& abm) {
    std::vector<HelpLine> lines{{"Keys", "", attr_heading}};
    // Keys that do the same stand on one line.
    for (int i = 0; i < key_binding_count;) {
        std::string keys = key_bindings[i].key_name;
        int j = i + 1;
        for (; j < key_binding_count && std::strcmp(key_bindings[j].what, key_bindings[i].what) == 0; ++j)
            keys += std::string(", ") + key_bindings[j].key_name;
        lines.push_back({"  " + keys, key_bindings[i].what, attr_text});
        i = j;
    }
    lines.push_back({"  Other keys", "Go to the next entry whose name begins with it", attr_text});
    for (const Question* q : {&replace_one_question, &replace_many_question})
        lines.push_back({std::string("  ") + q->when, question_keys(*q), attr_text});
    lines.push_back({"", "", attr_text});
    lines.push_back({"Archive", abm.depth > 0 ? abm.shown_path() : full_path(abm.arc_name.c_str()), attr_text});
    lines.push_back({"Configuration file", program_config.file, attr_text});
    lines.push_back({"Definition file", program_config.definition_file, attr_text});
    lines.push_back({"View directory", program_config.expanded_view_directory(), attr_text});
    bool extract = defined(abm.kind, 1), remove = defined(abm.kind, 2) && abm.depth == 0;
    std::string given = std::string("View ") + (extract ? "yes" : "no") + ", Unpack " + (extract ? "yes" : "no") +
                        ", Delete " + (remove ? "yes" : "no");
    lines.push_back({std::string("Commands for ") + kind_name(abm.kind), given, attr_text});
    return lines;
}
}  // namespace

void ABM::show_help() {
    for (;;) {
        int columns = console.columns(), rows = console.rows();
        console.set_window(1, 1, columns, rows);
        console.set_attribute(attr_text);
        console.clear_window();
        std::vector<Cell> title = fit_cut_front(name_cells(" Velmora/2 v0.1: help", attr_bar), columns, attr_bar);
        console.put_cells(0, 0, title.data(), columns);
        std::vector<HelpLine> lines = help_lines(*this);
        constexpr int label_width = 22;
        // Rows 2 to the last but one.  A long text (a path) goes on over the
        // rows below its first; when the rows do not hold them all, the
        // longest texts give up rows first and lose their beginning, so that
        // a file's own name stays.  Lines that still do not fit are left out.
        std::vector<std::vector<Cell>> labels, texts;
        std::vector<int> needed;
        for (const HelpLine& line : lines) {
            std::string label = " " + line.label;
            label.resize(std::max<size_t>(label.size() + 1, label_width), ' ');
            labels.push_back(name_cells(label, line.attr));
            if (static_cast<int>(labels.back().size()) > columns) labels.back().resize(static_cast<size_t>(columns));
            texts.push_back(name_cells(line.text, line.attr));
            int width = std::max(1, columns - 1 - static_cast<int>(labels.back().size()));
            needed.push_back(std::max(1, (static_cast<int>(texts.back().size()) + width - 1) / width));
        }
        int room = rows - 3, total = 0;
        for (int n : needed) total += n;
        while (total > room) {
            auto longest = std::max_element(needed.begin(), needed.end());
            if (*longest <= 1) break;
            --*longest;
            --total;
        }
        int row = 2;
        for (size_t i = 0; i < lines.size() && row < rows - 1; ++i) {
            int start = static_cast<int>(labels[i].size()), width = std::max(1, columns - 1 - start);
            std::vector<Cell> text = texts[i];
            if (static_cast<int>(text.size()) > needed[i] * width)
                text = fit_cut_front(text, needed[i] * width, lines[i].attr);
            console.put_cells(row, 0, labels[i].data(), start);
            for (size_t from = 0; row < rows - 1;) {
                size_t to = std::min(text.size(), from + static_cast<size_t>(width));
                // A wide character is never split over two rows.
                if (to < text.size() && text[to].part == CellPart::Right) --to;
                console.put_cells(row++, start, text.data() + from, static_cast<int>(to - from));
                from = to;
                if (from >= text.size()) break;
            }
        }
        std::vector<Cell> bar = fit_cut_front(name_cells(" Any key returns to the list", attr_bar), columns, attr_bar);
        console.put_cells(rows - 1, 0, bar.data(), columns);
        int key = console.read_key();
        if (key == key_resized) continue;
        if (key == 0 || key == 224) key = console.read_key();
        if (key != key_resized) break;
    }
    paint();
}
