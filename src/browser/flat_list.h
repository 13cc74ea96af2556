// The flat list: one row for every entry read, in archive order, or in an
// order given as a permutation of the entries' indexes (a sort).
#pragma once

#include <cstdint>
#include <vector>

#include "browser/entry_list.h"
#include "browser/list_model.h"

class FlatList : public ListModel {
public:
    explicit FlatList(const EntryList& items) : items(items) {}
    size_t size() const override { return items.size(); }
    ViewRow row(size_t i) const override {
        return {RowKind::Entry, i < order.size() ? order[i] : static_cast<uint32_t>(i)};
    }
    bool shows_paths() const override { return true; }

    // The entries' indexes in the order shown, one for every entry read
    // (rows past its end show entries in archive order); empty for archive
    // order.
    std::vector<uint32_t> order;

private:
    const EntryList& items;
};
