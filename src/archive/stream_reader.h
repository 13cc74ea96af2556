// The formats' view of a stream source: the next bytes in a buffer, passed
// over or copied, and the count taken so far.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "archive/stream_source.h"

class StreamReader {
public:
    explicit StreamReader(StreamSource& s) : source(s), buffer(256 * 1024) {}

    // The next `count` bytes (at most 64 KiB), taken; null when the stream
    // ends before them (what was there is taken all the same).
    const uint8_t* take(size_t count) {
        if (end - start < count && !refill(count)) {
            taken += end - start;
            start = end;
            return nullptr;
        }
        const uint8_t* at = buffer.data() + start;
        start += count;
        taken += count;
        return at;
    }
    // Copies the next `count` bytes to `out`; false when the stream ends first.
    bool take_into(std::string& out, uint64_t count);
    bool skip(uint64_t count);
    // No byte is left.
    bool at_end() { return end == start && !refill(1); }
    uint64_t position() const { return taken; }
    StreamSource& source;

private:
    bool refill(size_t count);
    std::vector<uint8_t> buffer;
    size_t start = 0, end = 0;
    uint64_t taken = 0;
};

inline bool StreamReader::refill(size_t count) {
    std::memmove(buffer.data(), buffer.data() + start, end - start);
    end -= start;
    start = 0;
    while (end < count) {
        size_t got = source.read(buffer.data() + end, buffer.size() - end);
        if (got == 0) return false;
        end += got;
    }
    return true;
}

inline bool StreamReader::take_into(std::string& out, uint64_t count) {
    out.clear();
    while (count > 0) {
        if (start == end && !refill(1)) return false;
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, end - start));
        out.append(reinterpret_cast<const char*>(buffer.data() + start), n);
        start += n;
        taken += n;
        count -= n;
    }
    return true;
}

inline bool StreamReader::skip(uint64_t count) {
    size_t here = static_cast<size_t>(std::min<uint64_t>(count, end - start));
    start += here;
    taken += here;
    count -= here;
    if (count == 0) return true;
    uint64_t passed = source.skip(count);
    taken += passed;
    return passed == count;
}
