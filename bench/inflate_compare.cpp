// inflate_compare FILE.gz: unpacks every member of the gzip file with zlib's
// inflater and with ISA-L's, three times each, and prints the best time of
// each and the bytes they gave (which must agree).  Decides which inflater
// the gzip source uses.
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
using clock_type = std::chrono::steady_clock;

// Counts the unpacked bytes of all members and drops the data: out is overwritten on each pass. On
// an error it returns what was unpacked up to then, so a damaged file shows up as a differing or
// short count, not as a message.
uint64_t with_zlib(std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    z_stream z{};
    // 15 asks for the largest window, 32 KiB; adding 16 makes zlib expect a gzip header and
    // trailer instead of its own.
    inflateInit2(&z, 15 + 16);
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    uint64_t total = 0;
    for (;;) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        int r = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over: of 262144 bytes with 62144 left, 200000 were written.
        total += out.size() - z.avail_out;
        if (r == Z_STREAM_END) {
            if (z.avail_in == 0) break;
            // The reset keeps next_in and avail_in, so decoding goes on right behind the member
            // just ended.
            inflateReset(&z);  // the next member
        } else if (r != Z_OK) {
            break;
        }
    }
    inflateEnd(&z);
    return total;
}

uint64_t with_isal(std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    inflate_state s{};
    isal_inflate_init(&s);
    // Must follow the init, which sets the flag back to raw deflate without a gzip header.
    s.crc_flag = ISAL_GZIP;
    s.next_in = in.data();
    s.avail_in = static_cast<uint32_t>(in.size());
    uint64_t total = 0;
    for (;;) {
        s.next_out = out.data();
        s.avail_out = static_cast<uint32_t>(out.size());
        int r = isal_inflate(&s);
        total += out.size() - s.avail_out;
        if (r != ISAL_DECOMP_OK) break;
        if (s.block_state == ISAL_BLOCK_FINISH) {
            // ISA-L loads input into a bit buffer ahead of need. The whole bytes still held there
            // belong to the next member: with 40 bits held, next_in steps back 5 bytes and left
            // grows by 5. Both are worked out before the init below, which empties that buffer.
            uint32_t ahead = static_cast<uint32_t>(s.read_in_length / 8);
            uint8_t* next = s.next_in - ahead;
            uint32_t left = s.avail_in + ahead;
            if (left == 0) break;
            isal_inflate_init(&s);
            s.crc_flag = ISAL_GZIP;
            s.next_in = next;
            s.avail_in = left;
        } else if (s.avail_in == 0 && s.avail_out != 0) {
            // Input used up inside a member with output room to spare: the file is cut short, and
            // another call could make no progress. A full output buffer is no such sign, as more
            // output may be waiting.
            break;
        }
    }
    return total;
}

// Keeps the shortest run, the one least disturbed by other work on the machine; bytes holds the
// count of the last run.
template <class F>
double best_of_three(F f, uint64_t& bytes) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto start = clock_type::now();
        bytes = f();
        best = std::min(best, std::chrono::duration<double>(clock_type::now() - start).count());
    }
    return best;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: inflate_compare FILE.gz\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    // The whole file is read before the clock starts, so neither time includes the disk.
    std::vector<uint8_t> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> out(256 * 1024);
    uint64_t zlib_bytes = 0, isal_bytes = 0;
    double zlib_time = best_of_three([&] { return with_zlib(in, out); }, zlib_bytes);
    double isal_time = best_of_three([&] { return with_isal(in, out); }, isal_bytes);
    // The rate counts unpacked bytes, in millions a second.
    std::printf("zlib  %.2f s  %llu bytes  %.0f MB/s\n", zlib_time, static_cast<unsigned long long>(zlib_bytes),
                static_cast<double>(zlib_bytes) / zlib_time / 1e6);
    std::printf("ISA-L %.2f s  %llu bytes  %.0f MB/s\n", isal_time, static_cast<unsigned long long>(isal_bytes),
                static_cast<double>(isal_bytes) / isal_time / 1e6);
    std::printf("ISA-L is %.2f times as fast\n", zlib_time / isal_time);
    return zlib_bytes == isal_bytes ? 0 : 1;
}
