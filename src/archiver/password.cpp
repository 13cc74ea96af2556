#include "archiver/password.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>

namespace {
// Passwords held in this process: while there is one, it is not dumpable.
int held_anywhere = 0;

void count_held(int change) {
    int before = held_anywhere;
    held_anywhere += change;
    if (before == 0 && held_anywhere > 0) prctl(PR_SET_DUMPABLE, 0);
    if (before > 0 && held_anywhere == 0) prctl(PR_SET_DUMPABLE, 1);
}

// A fallback when no page can be mapped: still wiped, only not locked.
char fallback_bytes[Password::capacity + 1];
}  // namespace

Password::Password() {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        data = fallback_bytes;
        return;
    }
    madvise(p, page, MADV_DONTDUMP);
    // Locking may fail under a small RLIMIT_MEMLOCK: the page is then only
    // kept out of dumps.
    mlock(p, page);
    data = static_cast<char*>(p);
    in_own_page = true;
}

Password::~Password() {
    forget();
    if (in_own_page) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        munlock(data, page);
        munmap(data, page);
    }
}

void Password::wipe() { explicit_bzero(data, capacity + 1); }

bool Password::append(std::string_view more) {
    if (more.size() > capacity - length) return false;
    if (!counted && !more.empty()) {
        counted = true;
        count_held(1);
    }
    std::memcpy(data + length, more.data(), more.size());
    length += more.size();
    return true;
}

void Password::take_back() {
    while (length > 0 && (static_cast<unsigned char>(data[length - 1]) & 0xC0) == 0x80) data[--length] = 0;
    if (length > 0) data[--length] = 0;
    if (length == 0) forget();
}

void Password::take_from(Password& other) {
    forget();
    append(other.bytes());
    other.forget();
}

void Password::forget() {
    wipe();
    if (counted) count_held(-1);
    counted = false;
    length = 0;
    proven = false;
}
