// A 7z's directory read on a thread of its own once the file's bytes of its
// header are in memory.  A packed header of many entries takes tens of ms to
// decompress, and the times and attributes come after all the names in it:
// the first entries (names, sizes, blocks) are copied as they are made, so
// that a screen can show them before the rest is decoded.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/listed_archive.h"

class ArchiveFile;

class SevenZipReading {
public:
    // Reads from `file` the start header, the header and its packed bytes,
    // and begins the rest on a thread, copying the first `early` entries
    // made.  Null when all of it was read at once (a header that is not
    // packed or is smaller than `early_from` bytes unpacked, damage before
    // it, encrypted headers): `list` then holds the directory, as
    // read_7z gives it.
    static std::unique_ptr<SevenZipReading> start(ArchiveFile& file, uint64_t start, DirectoryListing& list,
                                                  size_t early, size_t early_from);
    SevenZipReading(const SevenZipReading&) = delete;
    SevenZipReading& operator=(const SevenZipReading&) = delete;
    // Stops the decompression and waits for the thread.
    ~SevenZipReading();

    // Waits until the first `count` entries (at most the `early` of start)
    // are made or the reading has ended; false when it ended first.  Else
    // `out` gets copies of them, without their times, link marks and
    // attributes' folders (which come later), each of a solid block with the
    // ratio of its block's sizes.
    bool first_entries(size_t count, DirectoryListing& out);
    // The whole directory, as read_7z gives it, the block ratios taken:
    // waited for.
    const DirectoryListing& whole();
    // The same, moved out; the reading is then spent.
    DirectoryListing take();

    struct Inside;

private:
    explicit SevenZipReading(std::unique_ptr<Inside> state);
    std::unique_ptr<Inside> inside;
};
