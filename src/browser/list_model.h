// What the screen shows as rows, whichever list it is: how many there are,
// and what each row is: an entry (by its index in archive order), a folder,
// or the ".." row.  The flat list and the folder view are the two; the rows
// are drawn, marked, searched and acted on through this.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RowKind { Entry, Folder, Up };

struct ViewRow {
    RowKind kind;
    uint32_t id;  // the entry's index, or the folder's number
};

class ListModel {
public:
    virtual ~ListModel() = default;
    virtual size_t size() const = 0;
    virtual ViewRow row(size_t i) const = 0;
    // An entry's row shows its whole path (the flat list), or only its last
    // part (a folder).
    virtual bool shows_paths() const = 0;
};
