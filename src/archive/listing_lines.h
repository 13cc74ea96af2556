// What the readers of an archiver's listing share (slt_listing.h,
// lsar_listing.h): its lines, its numbers and the entry they make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/listed_archive.h"

// An entry as a listing tells it.
struct ListedFields {
    std::string path;
    uint64_t size = 0, packed = 0;
    bool has_time = false;
    int64_t mtime = 0;
    bool folder = false, link = false, encrypted = false;
    uint32_t block = DirectoryEntry::no_block;
};

// Adds the entry (a path ending in "/" is a folder); one without a path is passed over.
void add_listed(const ListedFields& f, DirectoryListing& out);
// The number its digits begin with (0 for none), stopping short of overflow.
uint64_t leading_number(std::string_view text);
// The next line from `start` on, without its "\r\n" or "\n"; false at the end.
bool next_line(std::string_view text, size_t& start, std::string_view& line);
