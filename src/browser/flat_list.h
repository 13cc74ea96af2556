// The flat list: one row for every entry read, in archive order, or in an
// order given as a permutation of the entries' indexes (a sort), either way
// up or reversed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "browser/entry_list.h"
#include "browser/list_model.h"

class FlatList : public ListModel {
public:
    explicit FlatList(const EntryList& items) : items(items) {}
    size_t size() const override { return items.size(); }
    ViewRow row(size_t i) const override {
        if (reversed) i = items.size() - 1 - i;
        return {RowKind::Entry, i < order.size() ? order[i] : static_cast<uint32_t>(i)};
    }
    bool shows_paths() const override { return true; }
    // The row that shows the entry.
    int32_t row_of_entry(uint32_t entry) const {
        size_t at = entry;
        auto found = std::find(order.begin(), order.end(), entry);
        if (found != order.end()) at = static_cast<size_t>(found - order.begin());
        return static_cast<int32_t>(reversed ? items.size() - 1 - at : at);
    }

    // The entries' indexes in the order shown, one for every entry read
    // (rows past its end show entries in archive order); empty for archive
    // order.
    std::vector<uint32_t> order;
    bool reversed = false;  // the last entry of that order first

private:
    const EntryList& items;
};
