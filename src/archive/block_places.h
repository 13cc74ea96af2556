// Where each block of a walk starts, found on a thread of its own while
// others decode the blocks already found: a block is `entries` entries, and
// its place is where a walker starts it (ArcBrowser::walk_from).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "archive/arc_browser.h"

class BlockPlaces {
public:
    // Called in order with each block's place, `last` for the block the
    // walk ends in; false when no more places are wanted.
    using Publish = std::function<bool(const ArcBrowser::WalkPlace& place, bool last)>;

    // Finds the places of `a` (just detected, its walk at the first entry).
    BlockPlaces(const ArcBrowser& a, size_t entries);
    ~BlockPlaces();
    BlockPlaces(const BlockPlaces&) = delete;
    BlockPlaces& operator=(const BlockPlaces&) = delete;

    // False when the file cannot be opened again or no thread can start.
    bool start(Publish publish);
    // Waits for the finder to stop, after `publish` has said false or the
    // last place is out.
    void join();

private:
    void find(const Publish& publish);

    std::unique_ptr<ArcBrowser> walker;
    ArcBrowser::WalkPlace first;
    size_t entries;
    // Where the places are found by stretches of the file: the bytes of a
    // stretch, and a walker for each thread that walks them (made and
    // dropped where the finder is, as walkers share their empty strings).
    uint64_t stretch = 0;
    std::vector<std::unique_ptr<ArcBrowser>> stretch_walkers;
    std::thread finder;
};

struct BlockSettings {
    unsigned threads = 1;   // that decode blocks; 1: the walk stays on one thread
    size_t entries = 4096;  // in a block
    uint64_t least_size = 4 << 20;  // a smaller archive is walked on one thread
    // The places are found by threads that each walk this many bytes of
    // the file at a time, where the file holds more than one such stretch.
    uint64_t stretch = 1 << 20;
};

// The walk of `a` (just detected) may go on in blocks: its kind walks header
// after header, it is large enough, and more than one thread is to walk.
inline bool walks_in_blocks(const ArcBrowser& a, const BlockSettings& settings) {
    return settings.threads > 1 && a.walks_in_blocks() && a.arc_size >= settings.least_size;
}

// From the cores this process may run on; VMLIST_THREADS, VMLIST_BLOCK
// (entries a block, any archive size) and VMLIST_STRETCH (bytes) set them
// instead.
BlockSettings block_settings();
