// How long a name the file system under a folder takes: unzip and the other
// archivers cannot write a file whose name is longer, and say so for every
// extract from that archive.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class NameRoom {
public:
    // The limits of the file system that holds `folder`, for paths below it.
    explicit NameRoom(const std::string& folder);
    // Why a file at `path` below the folder cannot be made, in words; empty
    // when it can.
    std::string too_long(std::string_view path) const;
    // Any name of that many bytes fits, in any form an archiver or the
    // locale writes it in: none takes more than three bytes for one stored
    // (a byte of code page 437 as UTF-8, "#Uxxxx" for two bytes of UTF-8).
    bool holds_any_form(size_t bytes) const {
        return bytes <= part_max / 3 && folder_bytes + 3 * bytes < path_max;
    }

private:
    size_t part_max;  // bytes of one name in a folder
    size_t path_max;  // bytes of the whole path, the folder's included
    size_t folder_bytes;
};
