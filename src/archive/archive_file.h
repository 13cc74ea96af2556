// The archive's input: positioned reads through a window of the file kept in
// memory, so that a walk over close headers costs no system call per header.
// It can also read an archive that is already in memory, through the same
// window (the fuzz targets walk their inputs so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ArchiveFile {
public:
    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() { close(); }

    bool open(const char* path);
    // Reads `size` bytes at `data`, which must outlive the reads.
    void open_bytes(const uint8_t* data, size_t size);
    void close();
    bool good() const { return fd >= 0 || bytes; }
    // Copies up to `count` bytes from `offset`; gives the number delivered.
    int32_t read_at(uint64_t offset, uint8_t* out, int32_t count) {
        // Most headers lie wholly inside the window.
        if (count > 0 && offset >= window_start && offset - window_start <= window_length &&
            static_cast<uint64_t>(count) <= window_length - (offset - window_start)) {
            std::memcpy(out, window.data() + (offset - window_start), static_cast<size_t>(count));
            return count;
        }
        return read_outside(offset, out, count);
    }
    // The `count` bytes at `offset` where the window holds them all, read in
    // place; valid until the window is filled again.  Else null.
    const uint8_t* window_at(uint64_t offset, int32_t count) const {
        if (count > 0 && offset >= window_start && offset - window_start <= window_length &&
            static_cast<uint64_t>(count) <= window_length - (offset - window_start))
            return window.data() + (offset - window_start);
        return nullptr;
    }
    uint64_t end_position() const;
    // Reads without touching the window, for a second reader elsewhere in
    // the file; gives the number of bytes delivered.
    size_t read_past_window(uint64_t offset, uint8_t* out, size_t count);
    // The system calls made to read the file so far, and the bytes they gave.
    uint64_t read_calls = 0;
    uint64_t bytes_read = 0;

private:
    int32_t read_outside(uint64_t offset, uint8_t* out, int32_t count);
    bool fill(uint64_t offset, int32_t count);

    int fd = -1;
    const uint8_t* bytes = nullptr;
    size_t bytes_size = 0;
    std::vector<uint8_t> window;
    uint64_t window_start = 0;
    size_t window_length = 0;
    bool window_reaches_end = false;
};
