// The rows of whichever list is shown, the flat one or a folder: what each
// row shows, and the one way every row is drawn, marked and selected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/console.h"

class ABM;

class ListRows {
public:
    explicit ListRows(ABM& abm) : abm(abm) {}

    // List row `index` in window row `row`: its figures, then its name cut
    // to the room left, with the rest of the row blank; a marked row in the
    // colour of the marks.
    void draw(int row, int32_t index);
    // The bar on window row `row`, or its colour taken off again.
    void paint_bar(int row, bool selected);
    // The name a row shows: a folder's with its slash, an entry's whole path
    // in the flat list and its last part in a folder; false for the ".."
    // row and past the end.
    bool name(int32_t row, std::string& name);
    bool marked(int32_t row) const;
    // What the bottom frame line shows in the folder view: the selected
    // row's whole stored name when its row cuts it, else the folder's path.
    std::vector<Cell> folder_line(uint8_t attr);
    // The totals' report for the list shown: the folder's own, the count of
    // the archive, and what is marked.
    void add_view_totals(std::string& report);
    // The last part of a name as shown.
    static std::string last_shown_part(const std::string& shown);

private:
    void show_mark(int row);
    ABM& abm;
};
