// Empties the page cache of the given files, so that the next run reads them
// from the disk: posix_fadvise(DONTNEED) needs no root.  Only clean pages go,
// so a file just written must be synced once first; the pages still cached
// afterwards are counted with mincore and reported.
//   drop_cache FILE...
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// The pages of the file still in the page cache, or -1 if that cannot be told.
long cached_pages(int fd, size_t size) {
    if (size == 0) return 0;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return -1;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    long count = -1;
    if (mincore(map, size, resident.data()) == 0) {
        count = 0;
        for (unsigned char r : resident) count += r & 1;
    }
    munmap(map, size);
    return count;
}

bool drop(const char* path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::fprintf(stderr, "drop_cache: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    int advice = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    bool ok = advice == 0 && fstat(fd, &st) == 0;
    if (advice != 0) std::fprintf(stderr, "drop_cache: %s: %s\n", path, std::strerror(advice));
    if (ok) {
        long left = cached_pages(fd, static_cast<size_t>(st.st_size));
        if (left != 0) {
            std::fprintf(stderr, "drop_cache: %s: %ld pages still cached (written and not yet synced?)\n", path, left);
            ok = false;
        }
    }
    close(fd);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: drop_cache FILE...\n", stderr);
        return 2;
    }
    bool ok = true;
    for (int i = 1; i < argc; ++i) ok = drop(argv[i]) && ok;
    return ok ? 0 : 1;
}
