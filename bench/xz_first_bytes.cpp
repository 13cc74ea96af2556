// The time to the first unpacked bytes of an xz file, the decoder alone:
//   xz_first_bytes one|threads|source FILE [BYTES]
// one: liblzma's decoder on this thread; threads: its threaded decoder
// handed the input as fast as it takes it (1 MiB reads); source: vm's xz
// source.  Prints "first BYTES bytes MS ms" and leaves at once, the threads
// not waited for (vm's first screen does not wait for them either).
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "archive/archive_file.h"
#include "archive/stream_source.h"

namespace {
using Clock = std::chrono::steady_clock;

// Unpacks up to `want` bytes with liblzma, the input read 1 MiB at a time.
size_t unpack_direct(const char* path, size_t want, bool threaded) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return 0;
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_mt mt{};
    mt.flags = LZMA_CONCATENATED;
    mt.threads = std::max(std::thread::hardware_concurrency(), 1u);
    mt.memlimit_threading = std::max<uint64_t>(lzma_physmem() / 4, 64u << 20);
    mt.memlimit_stop = UINT64_MAX;
    lzma_ret ready = threaded ? lzma_stream_decoder_mt(&stream, &mt)
                              : lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED);
    if (ready != LZMA_OK) return 0;
    std::vector<uint8_t> in(1 << 20), out(256 << 10);
    size_t done = 0;
    while (done < want) {
        if (stream.avail_in == 0) {
            ssize_t got = read(fd, in.data(), in.size());
            if (got <= 0) break;
            stream.next_in = in.data();
            stream.avail_in = static_cast<size_t>(got);
        }
        stream.next_out = out.data();
        stream.avail_out = std::min(out.size(), want - done);
        lzma_ret result = lzma_code(&stream, LZMA_RUN);
        done += static_cast<size_t>(stream.next_out - out.data());
        if (result != LZMA_OK) break;
    }
    return done;
}

size_t unpack_source(const char* path, size_t want) {
    ArchiveFile file;
    if (!file.open(path)) return 0;
    auto source = open_decompressed(file, Compression::Xz);
    std::vector<uint8_t> out(256 << 10);
    size_t done = 0;
    while (done < want) {
        size_t got = source->read(out.data(), std::min(out.size(), want - done));
        if (got == 0) break;
        done += got;
    }
    return done;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: xz_first_bytes one|threads|source FILE [BYTES]\n");
        return 2;
    }
    size_t want = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000;
    Clock::time_point start = Clock::now();
    size_t got = std::strcmp(argv[1], "source") == 0 ? unpack_source(argv[2], want)
                                                     : unpack_direct(argv[2], want, std::strcmp(argv[1], "threads") == 0);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("first %zu bytes %.1f ms\n", got, ms);
    std::fflush(stdout);
    std::_Exit(got == want ? 0 : 1);
}
