// What a decoder of a format read from a stream (tar, ar, cpio) makes of
// one member, and the one call each of them answers.
#pragma once

#include <cstdint>
#include <string>

#include "archive/stream_reader.h"

struct StreamEntry {
    std::string name;      // as stored (a long name whole); reused from entry to entry
    uint64_t original = 0;
    uint64_t stored = 0;   // data bytes the member takes in the stream
    int64_t mtime = 0;     // seconds since 1970, before it below 0
    bool utf8 = false;     // the format says the name is UTF-8 (pax)
    uint64_t header_at = 0;  // offset of the member's first header in the stream
    bool folder = false;
    bool symlink = false;
    std::string link_target;  // of a hard link: the member it names (tar); else empty
};

enum class StreamStep { Entry, End, Damaged };

class StreamFormat {
public:
    virtual ~StreamFormat() = default;
    // Decodes the next member into `entry` and passes over its data.  On
    // Damaged, `damaged_at` is the stream offset of the header at fault
    // (a member cut short is still given as an Entry first).
    virtual StreamStep next(StreamReader& in, StreamEntry& entry) = 0;
    uint64_t damaged_at = 0;
    // The member given last was cut short by the end of the stream.
    bool cut = false;
};
