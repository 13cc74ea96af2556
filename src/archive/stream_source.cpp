#include "archive/stream_source.h"

#include <bzlib.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "archive/archive_file.h"

Compression compression_of(const uint8_t* h, int32_t count) {
    if (count >= 3 && h[0] == 0x1F && h[1] == 0x8B && h[2] == 8) return Compression::Gzip;
    // bzip2's first block (or the end of an empty stream) follows at once.
    bool bzip2_block = count >= 10 && (std::memcmp(h + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0 ||
                                       std::memcmp(h + 4, "\x17\x72\x45\x38\x50\x90", 6) == 0);
    if (bzip2_block && std::memcmp(h, "BZh", 3) == 0 && h[3] >= '1' && h[3] <= '9') return Compression::Bzip2;
    if (count >= 6 && std::memcmp(h, "\xFD" "7zXZ\0", 6) == 0) return Compression::Xz;
    if (count >= 4 && std::memcmp(h, "\x28\xB5\x2F\xFD", 4) == 0) return Compression::Zstd;
    return Compression::None;
}

uint64_t StreamSource::skip(uint64_t count) {
    uint8_t scratch[64 * 1024];
    uint64_t passed = 0;
    while (passed < count) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(count - passed, sizeof scratch));
        size_t got = read(scratch, want);
        passed += got;
        if (got == 0) break;
    }
    return passed;
}

namespace {
class PlainSource : public StreamSource {
public:
    explicit PlainSource(ArchiveFile& f) : file(f) {}
    size_t read(uint8_t* out, size_t count) override {
        size_t got = file.read_past_window(at, out, count);
        at += got;
        return got;
    }
    uint64_t skip(uint64_t count) override {
        uint64_t end = file.end_position();
        uint64_t passed = std::min(count, end - std::min(at, end));
        at += passed;
        return passed;
    }

private:
    ArchiveFile& file;
    uint64_t at = 0;
};

// The compressed bytes, read in large blocks; `consumed` is the file
// offset of the first byte not yet handed to the decompressor.
class CompressedInput {
public:
    // The bytes before the block's start keep the last ones of the block
    // before: a decompressor that took a few bytes ahead (ISA-L's inflater
    // at the end of a gzip member) can give them back across a refill.
    static constexpr size_t kept_before = 16;
    explicit CompressedInput(ArchiveFile& f) : file(f), block(kept_before + (1 << 20)) {}
    // Refills when everything was taken; false at the end of the file.
    bool fill() {
        if (available > 0) return true;
        if (last_length >= kept_before)
            std::memcpy(block.data(), block.data() + last_length, kept_before);
        uint8_t* start = block.data() + kept_before;
        available = file.read_past_window(read_to, start, block.size() - kept_before);
        next = start;
        read_to += available;
        if (available > 0) last_length = available;
        return available > 0;
    }
    uint64_t consumed() const { return read_to - available; }
    uint64_t file_size() const { return file.end_position(); }
    bool at_end() { return !fill(); }

    uint8_t* next = nullptr;
    size_t available = 0;

private:
    ArchiveFile& file;
    std::vector<uint8_t> block;
    size_t last_length = 0;
    uint64_t read_to = 0;
};

// gzip through ISA-L's inflater, which unpacks 1.8 times as fast as
// zlib's (bench/README.md).
class GzipSource : public StreamSource {
public:
    explicit GzipSource(ArchiveFile& f) : input(f) { start_member(); }
    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && !ended) {
            if (state.block_state == ISAL_BLOCK_FINISH) {
                // Bytes the inflater had taken ahead of the trailer belong
                // to the next member.
                size_t ahead = static_cast<size_t>(state.read_in_length / 8);
                input.next = state.next_in - ahead;
                input.available = state.avail_in + ahead;
                if (input.at_end()) {
                    ended = true;
                    break;
                }
                // Zero bytes after the last member are padding, as gzip takes them.
                if (input.next[0] == 0) {
                    ended = true;
                    break;
                }
                start_member();
            }
            if (state.avail_in == 0) {
                if (!input.fill()) {
                    fail();
                    break;
                }
                state.next_in = input.next;
                state.avail_in = static_cast<uint32_t>(std::min<size_t>(input.available, UINT32_MAX));
                input.next += state.avail_in;
                input.available -= state.avail_in;
            }
            state.next_out = out + done;
            state.avail_out = static_cast<uint32_t>(std::min<size_t>(count - done, UINT32_MAX));
            int result = isal_inflate(&state);
            done = static_cast<size_t>(state.next_out - out);
            if (result != ISAL_DECOMP_OK) {
                fail();
                break;
            }
        }
        return done;
    }

private:
    void start_member() {
        isal_inflate_init(&state);
        state.crc_flag = ISAL_GZIP;
        if (input.fill()) {
            state.next_in = input.next;
            state.avail_in = static_cast<uint32_t>(std::min<size_t>(input.available, UINT32_MAX));
            input.next += state.avail_in;
            input.available -= state.avail_in;
        }
    }
    void fail() {
        ended = true;
        // ISA-L's count of the input left is not to be trusted after an error.
        damaged_at = input.consumed() - std::min<uint64_t>(state.avail_in, input.consumed());
    }

    CompressedInput input;
    inflate_state state{};
    bool ended = false;
};

class Bzip2Source : public StreamSource {
public:
    explicit Bzip2Source(ArchiveFile& f) : input(f) { BZ2_bzDecompressInit(&stream, 0, 0); }
    ~Bzip2Source() override { BZ2_bzDecompressEnd(&stream); }
    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && !ended) {
            if (input.available == 0 && !input.fill()) {
                if (!between_streams) fail();
                ended = true;
                break;
            }
            if (between_streams) {
                BZ2_bzDecompressEnd(&stream);
                stream = bz_stream{};
                BZ2_bzDecompressInit(&stream, 0, 0);
                between_streams = false;
            }
            size_t in_now = std::min<size_t>(input.available, UINT32_MAX);
            stream.next_in = reinterpret_cast<char*>(input.next);
            stream.avail_in = static_cast<unsigned>(in_now);
            stream.next_out = reinterpret_cast<char*>(out + done);
            stream.avail_out = static_cast<unsigned>(std::min<size_t>(count - done, UINT32_MAX));
            int result = BZ2_bzDecompress(&stream);
            size_t taken = in_now - stream.avail_in;
            input.next += taken;
            input.available -= taken;
            done = static_cast<size_t>(reinterpret_cast<uint8_t*>(stream.next_out) - out);
            if (result == BZ_STREAM_END) {
                between_streams = true;
            } else if (result != BZ_OK) {
                fail();
            }
        }
        return done;
    }

private:
    void fail() {
        ended = true;
        damaged_at = input.consumed();
    }
    CompressedInput input;
    bz_stream stream{};
    bool ended = false, between_streams = false;
};

class XzSource : public StreamSource {
public:
    XzSource(ArchiveFile& f, bool threaded) : input(f) {
        // An xz of several blocks (xz -T0 writes them) unpacks on a thread a
        // core, as xz -T0 does: an archive of N blocks takes N / threads
        // rounds, so fewer threads cost whole rounds (bench/README.md).  Each
        // thread holds a block's unpacked bytes and the dictionary; beyond a
        // quarter of the memory (xz's own limit), fewer threads.
        lzma_mt mt{};
        mt.flags = LZMA_CONCATENATED;
        mt.threads = std::max(std::thread::hardware_concurrency(), 1u);
        mt.memlimit_threading = std::max<uint64_t>(lzma_physmem() / 4, 64u << 20);
        mt.memlimit_stop = UINT64_MAX;
        on_threads = threaded && lzma_stream_decoder_mt(&stream, &mt) == LZMA_OK;
        if (!on_threads && lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) ended = true;
    }
    ~XzSource() override { lzma_end(&stream); }
    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && !ended) {
            lzma_action action = LZMA_RUN;
            if (input.available == 0 && !input.fill()) action = LZMA_FINISH;
            size_t given = paced(input.available);
            stream.next_in = input.next;
            stream.avail_in = given;
            bool early = first_bytes_coming();
            stream.next_out = out + done;
            stream.avail_out = early ? std::min<size_t>(count - done, first_step) : count - done;
            lzma_ret result = lzma_code(&stream, action);
            size_t taken = given - stream.avail_in;
            input.next += taken;
            input.available -= taken;
            size_t made = static_cast<size_t>(stream.next_out - out) - done;
            done += made;
            // The decoder waits for its output, not for input held back: a
            // call that moves nothing means the block's thread ran out of it.
            if (result == LZMA_OK && taken == 0 && made == 0 && given < input.available) lead *= 2;
            if (result == LZMA_STREAM_END) {
                ended = true;
            } else if (result != LZMA_OK) {
                ended = true;
                // A cut file ends early; otherwise the threads that read
                // ahead leave the file's byte at fault unknown, but what
                // comes before it was delivered, in order.
                damage_in_stream = result != LZMA_BUF_ERROR;
                damaged_at = damage_in_stream ? stream.total_out : input.file_size();
            }
            // The first screen waits for a few headers, not for a full buffer.
            if (early && done > 0) break;
        }
        return done;
    }

private:
    // The threaded decoder starts a thread on each block as soon as it has
    // that block's first bytes; given the whole input at once, the threads
    // of the blocks after the first take the cores and the copying the
    // first block needs for the first screen.  So until `first_bytes` are
    // unpacked it gets its input only `lead` bytes ahead of its output (as
    // if nothing compressed); the output is the same, only the blocks after
    // the first start later.  Meanwhile the output goes up in small steps.
    static constexpr uint64_t first_bytes = 1 << 20;
    static constexpr size_t first_step = 64 << 10;
    bool first_bytes_coming() const { return on_threads && stream.total_out < first_bytes; }
    size_t paced(size_t available) const {
        if (!first_bytes_coming()) return available;
        uint64_t allowed = stream.total_out + lead;
        return allowed > stream.total_in ? static_cast<size_t>(std::min<uint64_t>(available, allowed - stream.total_in)) : 0;
    }

    CompressedInput input;
    lzma_stream stream = LZMA_STREAM_INIT;
    bool ended = false, on_threads = false;
    uint64_t lead = 128 << 10;
};

class ZstdSource : public StreamSource {
public:
    explicit ZstdSource(ArchiveFile& f) : input(f), stream(ZSTD_createDStream()) {
        // Frames made with a long window (zstd --long) are read as zstd reads them.
        ZSTD_DCtx_setParameter(stream, ZSTD_d_windowLogMax, 31);
    }
    ~ZstdSource() override { ZSTD_freeDStream(stream); }
    size_t read(uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count && !ended) {
            if (input.available == 0 && !input.fill()) {
                // The last frame must have ended.
                if (!frame_ended) damaged_at = input.consumed();
                ended = true;
                break;
            }
            ZSTD_inBuffer in{input.next, input.available, 0};
            ZSTD_outBuffer to{out + done, count - done, 0};
            size_t result = ZSTD_decompressStream(stream, &to, &in);
            input.next += in.pos;
            input.available -= in.pos;
            done += to.pos;
            if (ZSTD_isError(result)) {
                ended = true;
                damaged_at = input.consumed();
            } else {
                frame_ended = result == 0;
            }
        }
        return done;
    }

private:
    CompressedInput input;
    ZSTD_DStream* stream;
    bool ended = false, frame_ended = true;
};
}  // namespace

std::unique_ptr<StreamSource> open_plain(ArchiveFile& file) { return std::make_unique<PlainSource>(file); }

std::unique_ptr<StreamSource> open_decompressed(ArchiveFile& file, Compression compression, bool threaded) {
    switch (compression) {
    case Compression::Gzip:
        return std::make_unique<GzipSource>(file);
    case Compression::Bzip2:
        return std::make_unique<Bzip2Source>(file);
    case Compression::Xz:
        return std::make_unique<XzSource>(file, threaded);
    case Compression::Zstd:
        return std::make_unique<ZstdSource>(file);
    case Compression::None:
        break;
    }
    return open_plain(file);
}
