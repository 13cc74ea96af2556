// A source of bytes read once from the start: the archive file itself, or
// what a decompressor makes of it.  The formats read above it (tar, ar,
// cpio) do not know which; the decompressors do not know the formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ArchiveFile;

enum class Compression { None, Gzip, Bzip2, Xz, Zstd };

// The compression whose magic the file's first bytes hold:
//   gzip  1F 8B 08 (deflate)
//   bzip2 "BZh", a digit 1 to 9, then a block's mark 31 41 59 26 53 59 or
//         the end's 17 72 45 38 50 90
//   xz    FD "7zXZ" 00   zstd   28 B5 2F FD
Compression compression_of(const uint8_t* head, int32_t count);

class StreamSource {
public:
    static constexpr uint64_t not_damaged = UINT64_MAX;
    virtual ~StreamSource() = default;
    // Delivers up to `count` bytes, at least one unless the stream ends or
    // is damaged there (then `damaged_at` says where, in the file); fewer
    // than asked from a decompressor that has no more yet.
    virtual size_t read(uint8_t* out, size_t count) = 0;
    // Passes over up to `count` bytes; gives how many (fewer only at the
    // end of the stream or where it is damaged).
    virtual uint64_t skip(uint64_t count);
    uint64_t damaged_at = not_damaged;
    // `damaged_at` counts the unpacked bytes delivered, not the file's: where
    // the decompressor cannot tell the file's byte (xz on several threads).
    bool damage_in_stream = false;
};

// The file as it is, from its start.
std::unique_ptr<StreamSource> open_plain(ArchiveFile& file);
// The file decompressed: every gzip member, xz stream or zstd frame one
// after another, as the tools that unpack them do.  Not `threaded`: on this
// thread alone, for a look at the first bytes (threads would unpack whole
// blocks ahead, to be thrown away).
std::unique_ptr<StreamSource> open_decompressed(ArchiveFile& file, Compression compression, bool threaded = true);
