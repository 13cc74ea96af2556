#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// Headers closer together than this are read with one system call.
constexpr size_t dense_window = 64 * 1024;
// A header far from the last one gets a read of its own this large.
constexpr size_t sparse_window = 4 * 1024;
}  // namespace

bool ArchiveFile::open(const char* path) {
    close();
    if (!path) return false;
    // A FIFO or a device must not block the start: it reads as no archive.
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return fd >= 0;
}

void ArchiveFile::open_bytes(const uint8_t* data, size_t size) {
    close();
    bytes = data;
    bytes_size = size;
}

void ArchiveFile::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    bytes = nullptr;
    bytes_size = 0;
    window_length = 0;
    window_start = 0;
    window_reaches_end = false;
}

uint64_t ArchiveFile::end_position() const {
    if (bytes) return bytes_size;
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

size_t ArchiveFile::read_past_window(uint64_t offset, uint8_t* out, size_t count) {
    if (!good() || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    if (bytes) {
        size_t n = offset < bytes_size ? static_cast<size_t>(std::min<uint64_t>(count, bytes_size - offset)) : 0;
        if (n > 0) std::memcpy(out, bytes + offset, n);
        return n;
    }
    ssize_t got;
    do {
        got = pread(fd, out, count, static_cast<off_t>(offset));
        ++read_calls;
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    bytes_read += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
}

bool ArchiveFile::fill(uint64_t offset, int32_t count) {
    uint64_t window_end = window_start + window_length;
    // The next header may start inside the window and run past its end.
    bool dense = window_length > 0 && offset >= window_start && offset < window_end + dense_window;
    size_t want = std::max(static_cast<size_t>(count), dense ? dense_window : sparse_window);
    if (window.size() < want) window.resize(want);
    window_start = offset;
    window_length = read_past_window(offset, window.data(), want);
    window_reaches_end = window_length < want;
    return window_length > 0;
}

int32_t ArchiveFile::read_outside(uint64_t offset, uint8_t* out, int32_t count) {
    if (!good() || count <= 0 || offset > static_cast<uint64_t>(INT64_MAX)) return 0;
    uint64_t window_end = window_start + window_length;
    bool inside = offset >= window_start && offset <= window_end &&
                  (offset + static_cast<uint64_t>(count) <= window_end || window_reaches_end);
    if (!inside && !fill(offset, count)) return 0;
    size_t from = static_cast<size_t>(offset - window_start);
    size_t n = std::min(static_cast<size_t>(count), window_length - from);
    std::memcpy(out, window.data() + from, n);
    return static_cast<int32_t>(n);
}
