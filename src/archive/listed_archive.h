// The directory of a kind that keeps it in one place rather than before each
// entry (7z's header at the end, cab's file table, an ISO image's tree): read
// whole when the archive is opened, kept in memory, 48 bytes an entry and
// its name in UTF-8, and listed from there.  Entries are found again by
// their index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/utf16.h"

class ArchiveFile;

struct DirectoryEntry {
    uint64_t original = 0;
    uint64_t packed = 0;
    // Seconds since 1970, UTC, when has_time; the time word and the date
    // word (high) of an MS-DOS stamp when dos_time (cab).
    int64_t mtime = 0;
    uint32_t name_at = 0;
    uint32_t name_length = 0;
    // Entries packed together (a solid 7z block, a cab folder) have a block
    // number; the block's packed size stands on its first entry and every
    // entry shows the block's ratio.
    static constexpr uint32_t no_block = UINT32_MAX;
    uint32_t block = no_block;
    uint32_t block_ratio = 0;
    bool has_time = false;
    bool dos_time = false;
    bool folder = false;
    bool link = false;
    bool encrypted = false;
    // The name is bytes in the archive's code page with '\\' between its
    // folders (a cab name without the UTF-8 attribute): the reader's guess
    // of the code page converts it.
    bool oem_name = false;
};
static_assert(sizeof(DirectoryEntry) <= 48, "the memory an entry takes, as the README says");

class DirectoryListing {
public:
    void clear();
    // Reads the directory of a 7z, cab or ISO image starting at `start`; the
    // entries before any damage are kept.
    void read(int32_t kind, ArchiveFile& file, uint64_t start);
    size_t size() const { return entries.size(); }
    const DirectoryEntry& entry(size_t i) const { return entries[i]; }
    DirectoryEntry& entry_to_change(size_t i) { return entries[i]; }
    std::string_view name(const DirectoryEntry& e) const { return {names.data() + e.name_at, e.name_length}; }

    void reserve(size_t count) { entries.reserve(count); }
    void reserve_names(size_t bytes) { names.reserve(bytes); }
    // Adds an entry; a folder's name gets a '/' at its end.
    DirectoryEntry& add(std::string_view name, bool folder);
    // Sets the ratio of every entry of a block from the block's sums.
    void take_block_ratios();

    static constexpr uint64_t not_damaged = UINT64_MAX;
    uint64_t damaged_at = not_damaged;  // where the reading stopped on damage
    bool headers_encrypted = false;     // nothing can be listed without the password

private:
    std::vector<DirectoryEntry> entries;
    std::string names;
};

// The readers, one per kind; each fills `out` and notes where it found damage.
void read_7z(ArchiveFile& file, uint64_t start, DirectoryListing& out);
void read_cab(ArchiveFile& file, uint64_t start, DirectoryListing& out);
void read_iso(ArchiveFile& file, DirectoryListing& out);

// Seconds since 1970 of a Windows FILETIME (100 ns since 1601).
int64_t filetime_to_unix(uint64_t filetime);
