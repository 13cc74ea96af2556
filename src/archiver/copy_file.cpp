/*
 * Copies bytes between two descriptors in steps of at most about 64 MiB, so that a long copy can
 * be stopped between them. copy_bytes and copy_rest both call copy_some until it gives 0, and keep
 * the buffer and the in-kernel flag from step to step, so a refusal by the kernel is met only
 * once.
 */
#include "archiver/copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "archiver/file_calls.h"

namespace {
constexpr size_t copy_step = 64 << 20;

// Up to one step of the copy: the kernel copies within itself where it can,
// else a buffer at a time.  The bytes copied, 0 at the end, -1 on failure.
ssize_t copy_some(int in, int out, std::vector<char>& buffer, bool& in_kernel) {
    if (in_kernel) {
        ssize_t n;
        do n = copy_file_range(in, nullptr, out, nullptr, copy_step, 0);
        while (n < 0 && errno == EINTR);
        // These errors mean that the kernel cannot copy between these two files. Null offsets make
        // it move the descriptors' own positions, so the buffered loop goes on where it stopped.
        if (n >= 0 || !(errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) return n;
        in_kernel = false;
    }
    buffer.resize(1 << 16);
    size_t done = 0;
    while (done < copy_step) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        if (!write_all(out, buffer.data(), static_cast<size_t>(n))) return -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

bool copy_bytes(const std::string& from, const std::string& to, const std::function<bool()>& keep_going,
                struct stat& copied) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    if (fstat(in, &copied) != 0) {
        close(in);
        return false;
    }
    // O_EXCL makes the call fail when something already stands at the path, so no existing file is
    // overwritten.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool good = out >= 0, in_kernel = true;
    std::vector<char> buffer;
    for (bool first = true; good; first = false) {
        if (!first && keep_going && !keep_going()) {
            good = false;
            errno = ECANCELED;
            break;
        }
        ssize_t n = copy_some(in, out, buffer, in_kernel);
        if (n <= 0) {
            good = n == 0;
            break;
        }
    }
    // Closing can change errno, so the copy's own error is kept aside.
    int saved = errno;
    if (out >= 0 && close(out) != 0 && good) good = false, saved = errno;
    close(in);
    errno = saved;
    return good;
}

bool copy_rest(int in, int out) {
    std::vector<char> buffer;
    bool in_kernel = true;
    for (ssize_t n = 1; n > 0;) {
        n = copy_some(in, out, buffer, in_kernel);
        if (n < 0) return false;
    }
    return true;
}
