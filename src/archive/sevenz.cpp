// 7z: a 32-byte start header, the packed streams, and one header at the end.
//   0   6  37 7A BC AF 27 1C        6  2  version
//   8   4  CRC-32 of bytes 12-31    12 8  offset of the header after byte 32
//   20  8  its size                 28 4  its CRC-32
// The header is a tree of properties, each an id byte; numbers are 7z's
// variable form (the first byte's leading one bits count the bytes that
// follow, its other bits are the highest).  Usually the header is packed
// itself: id 0x17 (encoded header) describes a stream, decompressed here by
// liblzma (LZMA or LZMA2), that holds the real header (id 0x01).
//   header:       01, [02 archive properties], [03 more streams],
//                 [04 main streams], [05 files], 00
//   streams:      [06 pack info], [07 unpack info], [08 substreams], 00
//   pack info:    pack position, number of packed streams, [09 sizes], [0A CRCs], 00
//   unpack info:  0B, number of folders, 0 (inline), the folders, 0C the
//                 output sizes of every coder, [0A CRCs], 00
//   folder:       number of coders; each: a byte (bits 0-3 id length, 4 more
//                 than one stream, 5 properties), the id, [in and out stream
//                 counts], [properties]; the bind pairs (in, out), one fewer
//                 than the outputs; the packed streams' indexes when more than one
//   substreams:   [0D files in each folder], [09 sizes of all but the last
//                 of each folder], [0A CRCs], 00
//   files:        the count, then properties of id, size, data: 0E empty
//                 stream (bits), 0F empty file (bits over the empty streams),
//                 11 names (0, then UTF-16LE, each ended by a zero), 14
//                 modification times (a defined flag or bits, 0, FILETIMEs),
//                 15 attributes (the same, 4 bytes each: 0x10 a folder,
//                 0x8000 a Unix mode in the high 16 bits), others skipped
// Coder ids: 00 copy, 21 LZMA2, 03 01 01 LZMA, 06 F1 07 01 AES (encrypted).
#include <lzma.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/archive_file.h"
#include "archive/crc32.h"
#include "archive/header.h"
#include "archive/listed_archive.h"
#include "archive/ratio.h"
#include "archive/sevenz.h"

namespace {
constexpr uint8_t signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr uint64_t start_header_size = 32;
// A header larger than this is not believed.
constexpr uint64_t largest_header = uint64_t{1} << 28;
constexpr uint64_t most_items = uint64_t{1} << 26;

enum : uint8_t {
    id_end = 0x00, id_header = 0x01, id_archive_properties = 0x02, id_additional_streams = 0x03,
    id_main_streams = 0x04, id_files = 0x05, id_pack_info = 0x06, id_unpack_info = 0x07,
    id_substreams = 0x08, id_size = 0x09, id_crc = 0x0A, id_folder = 0x0B, id_unpack_size = 0x0C,
    id_unpack_streams = 0x0D, id_empty_stream = 0x0E, id_empty_file = 0x0F, id_name = 0x11,
    id_mtime = 0x14, id_attributes = 0x15, id_encoded_header = 0x17, id_dummy = 0x19
};

struct Bad {};  // thrown inside this file only, caught by read_7z

// Bytes of a header, which may still be arriving: a packed header is
// decompressed on a thread of its own (HeaderStream) while what has come is
// read, and `ready` then counts the bytes there from the buffer's start.
constexpr size_t stream_failed = SIZE_MAX;  // `ready` when the decompression failed

struct Bytes {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    const std::atomic<size_t>* ready = nullptr;
    size_t base = 0;  // of p in the buffer that `ready` counts
    size_t have;      // the bytes known to be there, from p

    Bytes(const uint8_t* bytes, size_t size) : p(bytes), n(size), have(size) {}
    Bytes(const uint8_t* bytes, size_t size, const std::atomic<size_t>* arriving)
        : p(bytes), n(size), ready(arriving), have(0) {}
    // The next `k` bytes, passed over: a property of them within the
    // header, read as its bytes arrive.
    Bytes part(size_t k) {
        if (k > n - at) throw Bad{};
        Bytes b{p + at, k, ready};
        b.base = base + at;
        b.have = have > at ? std::min(k, have - at) : 0;
        at += k;
        return b;
    }
    // The `k` bytes from `at` are there (waited for while they arrive).
    void need(size_t k) {
        if (k > n - at) throw Bad{};
        if (at + k > have) wait_for(at + k);
    }
    void wait_for(size_t end) {
        for (;;) {
            size_t r = ready->load(std::memory_order_acquire);
            if (r == stream_failed) throw Bad{};
            if (r >= base + end) {
                have = std::min(n, r - base);
                return;
            }
            ready->wait(r, std::memory_order_acquire);
        }
    }
    uint8_t byte() {
        if (at >= have) need(1);
        return p[at++];
    }
    uint64_t number() {
        uint8_t first = byte();
        uint64_t value = 0;
        uint8_t mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) return value | static_cast<uint64_t>(first & (mask - 1)) << (8 * i);
            value |= static_cast<uint64_t>(byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    uint64_t count() {
        uint64_t v = number();
        if (v > most_items || v > uint64_t{n} * 8 + 64) throw Bad{};
        return v;
    }
    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    uint32_t u32() { return static_cast<uint32_t>(u64_part(4)); }
    uint64_t u64_part(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    void skip(uint64_t k) {
        if (k > n - at) throw Bad{};
        need(static_cast<size_t>(k));
        at += static_cast<size_t>(k);
    }
    std::vector<bool> bits(size_t k) {
        std::vector<bool> v(k);
        uint8_t b = 0;
        for (size_t i = 0; i < k; ++i) {
            if (i % 8 == 0) b = byte();
            v[i] = (b & (0x80 >> (i % 8))) != 0;
        }
        return v;
    }
    std::vector<bool> defined(size_t k) {
        return byte() ? std::vector<bool>(k, true) : bits(k);
    }
};

// Bytes that are written before they are read: no zeros first, which for a
// header of megabytes costs as much as a good part of its decoding.
struct Buffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    void allocate(size_t n) {
        bytes.reset(new uint8_t[n]);
        length = n;
    }
    uint8_t* data() { return bytes.get(); }
    size_t size() const { return length; }
};

struct Coder {
    std::vector<uint8_t> id;
    std::vector<uint8_t> properties;
    uint64_t in_streams = 1, out_streams = 1;
};

struct Folder {
    std::vector<Coder> coders;
    std::vector<std::pair<uint64_t, uint64_t>> bind_pairs;  // in, out
    uint64_t packed_streams = 0;
    std::vector<uint64_t> unpack_sizes;  // one per coder output
    uint64_t files = 1;
    uint64_t first_pack_stream = 0;

    uint64_t unpack_size() const {
        for (size_t out = unpack_sizes.size(); out-- > 0;) {
            bool bound = std::any_of(bind_pairs.begin(), bind_pairs.end(), [&](auto& b) { return b.second == out; });
            if (!bound) return unpack_sizes[out];
        }
        return 0;
    }
    bool encrypted() const {
        static const uint8_t aes[] = {0x06, 0xF1, 0x07, 0x01};
        return std::any_of(coders.begin(), coders.end(),
                           [](const Coder& c) { return c.id.size() == 4 && std::memcmp(c.id.data(), aes, 4) == 0; });
    }
};

struct Streams {
    uint64_t pack_position = 0;
    std::vector<uint64_t> pack_sizes;
    std::vector<Folder> folders;
    std::vector<uint64_t> file_sizes;  // of every stream in every folder, in order
};

void skip_digests(Bytes& b, size_t k) {
    std::vector<bool> d = b.defined(k);
    for (bool x : d)
        if (x) b.skip(4);
}

void read_pack_info(Bytes& b, Streams& s) {
    s.pack_position = b.number();
    size_t k = b.count();
    s.pack_sizes.assign(k, 0);
    for (uint8_t id = b.byte(); id != id_end; id = b.byte()) {
        if (id == id_size) {
            for (auto& size : s.pack_sizes) size = b.number();
        } else if (id == id_crc) {
            skip_digests(b, k);
        } else {
            throw Bad{};
        }
    }
}

void read_folder(Bytes& b, Folder& f) {
    size_t coders = b.count();
    if (coders == 0 || coders > 64) throw Bad{};
    uint64_t ins = 0, outs = 0;
    for (size_t i = 0; i < coders; ++i) {
        Coder c;
        uint8_t flags = b.byte();
        for (int k = 0; k < (flags & 0x0F); ++k) c.id.push_back(b.byte());
        if (flags & 0x10) {
            c.in_streams = b.count();
            c.out_streams = b.count();
        }
        if (flags & 0x20) {
            size_t n = b.count();
            for (size_t k = 0; k < n; ++k) c.properties.push_back(b.byte());
        }
        ins += c.in_streams;
        outs += c.out_streams;
        f.coders.push_back(std::move(c));
    }
    if (outs == 0 || outs > 64 || ins > 64 || ins < outs - 1) throw Bad{};
    for (uint64_t i = 0; i + 1 < outs; ++i) {
        uint64_t in = b.number(), out = b.number();
        f.bind_pairs.push_back({in, out});
    }
    f.packed_streams = ins - (outs - 1);
    if (f.packed_streams > 1)
        for (uint64_t i = 0; i < f.packed_streams; ++i) b.number();
    f.unpack_sizes.assign(static_cast<size_t>(outs), 0);
}

void read_unpack_info(Bytes& b, Streams& s) {
    if (b.byte() != id_folder) throw Bad{};
    size_t k = b.count();
    if (b.byte() != 0) throw Bad{};  // folders kept elsewhere: not written by any 7z known
    s.folders.resize(k);
    uint64_t pack = 0;
    for (auto& f : s.folders) {
        read_folder(b, f);
        f.first_pack_stream = pack;
        pack += f.packed_streams;
    }
    if (b.byte() != id_unpack_size) throw Bad{};
    for (auto& f : s.folders)
        for (auto& size : f.unpack_sizes) size = b.number();
    for (uint8_t id = b.byte(); id != id_end; id = b.byte()) {
        if (id != id_crc) throw Bad{};
        skip_digests(b, k);
    }
}

void read_substreams(Bytes& b, Streams& s) {
    uint8_t id = b.byte();
    if (id == id_unpack_streams) {
        for (auto& f : s.folders) f.files = b.count();
        id = b.byte();
    }
    bool sizes = id == id_size;
    uint64_t total = 0;
    for (auto& f : s.folders) total += f.files;
    if (total > most_items) throw Bad{};
    for (auto& f : s.folders) {
        if (f.files == 0) continue;
        uint64_t sum = 0;
        for (uint64_t i = 0; i + 1 < f.files; ++i) {
            uint64_t size = sizes ? b.number() : 0;
            sum += size;
            s.file_sizes.push_back(size);
        }
        s.file_sizes.push_back(f.unpack_size() >= sum ? f.unpack_size() - sum : 0);
    }
    if (sizes) id = b.byte();
    while (id != id_end) {
        if (id != id_crc) throw Bad{};
        size_t unknown = 0;
        for (auto& f : s.folders) unknown += f.files;
        skip_digests(b, unknown);
        id = b.byte();
    }
}

Streams read_streams(Bytes& b) {
    Streams s;
    bool substreams = false;
    for (uint8_t id = b.byte(); id != id_end; id = b.byte()) {
        if (id == id_pack_info) {
            read_pack_info(b, s);
        } else if (id == id_unpack_info) {
            read_unpack_info(b, s);
        } else if (id == id_substreams) {
            read_substreams(b, s);
            substreams = true;
        } else {
            throw Bad{};
        }
    }
    if (!substreams)
        for (auto& f : s.folders) s.file_sizes.push_back(f.unpack_size());
    return s;
}

// The folder's packed bytes: the sum of its packed streams.
uint64_t packed_size(const Streams& s, const Folder& f) {
    uint64_t sum = 0;
    for (uint64_t i = 0; i < f.packed_streams; ++i) {
        uint64_t at = f.first_pack_stream + i;
        if (at < s.pack_sizes.size()) sum += s.pack_sizes[static_cast<size_t>(at)];
    }
    return sum;
}

// A packed header, decompressed by liblzma on a thread of its own into
// `out`, `ready` counting the bytes done, while the header is read from what
// has come: the reading then costs little more than the decompression.
class HeaderStream {
public:
    Buffer out;
    std::atomic<size_t> ready{0};

    // Decompresses `in` through `filters` (which the stream takes) into
    // `size` bytes.
    HeaderStream(std::vector<uint8_t> in, lzma_filter* filters, size_t size) : packed(std::move(in)) {
        out.allocate(size);
        lzma_ret r = lzma_raw_decoder(&stream, filters);
        free(filters[0].options);
        if (r != LZMA_OK) {
            ready = stream_failed;
            return;
        }
        try {
            worker = std::thread([this] { decompress(); });
        } catch (const std::system_error&) {
            decompress();  // no thread to be had: all of it first
        }
    }
    // The bytes copied as they are (coder 00).
    explicit HeaderStream(const std::vector<uint8_t>& in, size_t size) {
        out.allocate(size);
        std::memcpy(out.data(), in.data(), size);
        ready = size;
    }
    HeaderStream(const HeaderStream&) = delete;
    HeaderStream& operator=(const HeaderStream&) = delete;
    ~HeaderStream() {
        stop = true;
        if (worker.joinable()) worker.join();
        lzma_end(&stream);
    }
    Bytes bytes() const { return Bytes{out.bytes.get(), out.size(), &ready}; }
    // Ends the decompression at its next step: a reader waiting for bytes
    // then finds it failed.
    void cancel() { stop = true; }

private:
    // Output is published a step at a time, so that the reader can start.
    static constexpr size_t step = 64 * 1024;
    std::vector<uint8_t> packed;
    lzma_stream stream = LZMA_STREAM_INIT;
    std::atomic<bool> stop{false};
    std::thread worker;

    void decompress() {
        stream.next_in = packed.data();
        stream.avail_in = packed.size();
        size_t done = 0, size = out.size();
        while (done < size && !stop) {
            stream.next_out = out.data() + done;
            stream.avail_out = std::min(step, size - done);
            // LZMA without an end mark stops at the output's size: run, not finish.
            lzma_ret r = lzma_code(&stream, LZMA_RUN);
            bool filled = stream.avail_out == 0;
            done = static_cast<size_t>(stream.total_out);
            if (done < size && (r != LZMA_OK || (!filled && stream.avail_in == 0))) break;
            ready.store(done, std::memory_order_release);
            ready.notify_all();
        }
        if (done < size) {
            ready.store(stream_failed, std::memory_order_release);
            ready.notify_all();
        }
    }
};

// The packed header: one folder of one LZMA or LZMA2 coder (or a copy),
// its decompression started.  Null when its coders are others (AES: the
// headers are encrypted).
std::unique_ptr<HeaderStream> unpack_header(ArchiveFile& file, uint64_t start, const Streams& s,
                                            DirectoryListing& list) {
    if (s.folders.size() != 1 || s.pack_sizes.empty()) throw Bad{};
    const Folder& f = s.folders[0];
    if (f.encrypted()) {
        list.headers_encrypted = true;
        return nullptr;
    }
    if (f.coders.size() != 1) throw Bad{};
    const Coder& c = f.coders[0];
    uint64_t packed = s.pack_sizes[0], size = f.unpack_size();
    if (packed > largest_header || packed > file.end_position() || size > largest_header) throw Bad{};
    std::vector<uint8_t> in(static_cast<size_t>(packed));
    uint64_t at = start + start_header_size + s.pack_position;
    if (file.read_past_window(at, in.data(), in.size()) != in.size()) throw Bad{};
    lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    static const uint8_t lzma1[] = {0x03, 0x01, 0x01};
    if (c.id.size() == 3 && std::memcmp(c.id.data(), lzma1, 3) == 0) {
        filters[0].id = LZMA_FILTER_LZMA1;
    } else if (c.id.size() == 1 && c.id[0] == 0x21) {
        filters[0].id = LZMA_FILTER_LZMA2;
    } else if (c.id.size() == 1 && c.id[0] == 0x00) {
        if (packed < size) throw Bad{};
        return std::make_unique<HeaderStream>(in, static_cast<size_t>(size));
    } else {
        throw Bad{};
    }
    if (lzma_properties_decode(&filters[0], nullptr, c.properties.data(), c.properties.size()) != LZMA_OK) throw Bad{};
    return std::make_unique<HeaderStream>(std::move(in), filters, static_cast<size_t>(size));
}

// The files' properties, as far as they have been read.
struct FileProperties {
    size_t k;
    std::vector<bool> empty_stream, empty_file, attributes_defined, times_defined;
    std::vector<uint32_t> attributes;
    std::vector<uint64_t> times;
    // Each name where it lies in the header, converted when its entry is added.
    std::vector<std::pair<const uint8_t*, size_t>> names;
    explicit FileProperties(size_t count)
        : k(count), empty_stream(count, false), attributes(count, 0), times(count, 0), names(count, {nullptr, 0}) {}
    uint32_t attribute(size_t i) const {
        return i < attributes_defined.size() && attributes_defined[i] ? attributes[i] : 0;
    }
};

// Entry `e` added to `to`, without what comes after the names.
DirectoryEntry& copy_entry(DirectoryListing& to, std::string_view name, const DirectoryEntry& e) {
    DirectoryEntry& c = to.add(name, e.folder);
    c.original = e.original;
    c.packed = e.packed;
    c.block = e.block;
    c.block_ratio = e.block_ratio;
    c.encrypted = e.encrypted;
    return c;
}

// The first entries made, copied for a screen while the rest of the header
// is decoded; the reader's own listing is not touched by another thread.
struct EarlyEntries {
    std::mutex lock;
    std::condition_variable changed;
    DirectoryListing copies;
    size_t wanted = 0;
    bool ended = false;

    void copy(std::string_view name, const DirectoryEntry& e, uint32_t block_ratio) {
        std::lock_guard<std::mutex> hold(lock);
        copy_entry(copies, name, e).block_ratio = block_ratio;
        changed.notify_all();
    }
    void end() {
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
        changed.notify_all();
    }
};

// Makes the entries in order, each as soon as its name has come (7-Zip
// writes the empty-stream bits before the names, the times and attributes
// after them): entries with a stream take the streams in order, folder by
// folder.
class EntryMaker {
public:
    EntryMaker(const Streams& streams, const FileProperties& properties, DirectoryListing& listing,
               EarlyEntries* early_copies)
        : s(streams), f(properties), list(listing), early(early_copies) {}
    void add(size_t i) {
        DirectoryEntry& e = make(i);
        // Entries made again (add_all) are not copied again.
        if (early && copied < early->wanted) {
            ++copied;
            early->copy(list.name(e), e, e.block == DirectoryEntry::no_block ? 0 : block_ratio());
        }
    }
    // The ratio of the sizes of the block being taken: the ratio the whole
    // listing gives its entries once every stream has its entry.
    uint32_t block_ratio() {
        if (ratio_folder != folder) {
            ratio_folder = folder;
            uint64_t original = 0;
            size_t first = stream - in_folder;
            for (size_t k = first; k < first + s.folders[folder].files && k < s.file_sizes.size(); ++k)
                original += s.file_sizes[k];
            folder_ratio = wide_entry_ratio(original, packed_size(s, s.folders[folder]));
        }
        return folder_ratio;
    }
    // The time and the link mark of entry `i`, from the properties after
    // the names; false when its attributes make a folder of an entry that
    // was added as a file.
    bool finish(size_t i) {
        DirectoryEntry& e = list.entry_to_change(i);
        uint32_t attr = f.attribute(i);
        bool unix_mode = (attr & 0x8000) != 0;
        e.link = unix_mode && ((attr >> 16) & 0xF000) == 0xA000;
        if (i < f.times_defined.size() && f.times_defined[i]) {
            e.mtime = filetime_to_unix(f.times[i]);
            e.has_time = true;
        }
        return e.folder || (attr & 0x10) == 0;
    }
    // Every entry, from all the properties.
    void add_all() {
        list.clear();
        folder = in_folder = stream = empty_index = 0;
        for (size_t i = 0; i < f.k; ++i) add(i);
    }

private:
    const Streams& s;
    const FileProperties& f;
    DirectoryListing& list;
    EarlyEntries* early;
    size_t folder = 0, in_folder = 0, stream = 0, empty_index = 0;
    std::string name;
    size_t ratio_folder = SIZE_MAX;
    uint32_t folder_ratio = 0;
    size_t copied = 0;

    DirectoryEntry& make(size_t i) {
        bool has_stream = !f.empty_stream[i];
        bool is_empty_file = !has_stream && empty_index < f.empty_file.size() && f.empty_file[empty_index];
        if (!has_stream) ++empty_index;
        name.clear();
        append_utf16(name, f.names[i].first, f.names[i].second, false);
        DirectoryEntry& e = list.add(name, (f.attribute(i) & 0x10) != 0 || (!has_stream && !is_empty_file));
        if (!has_stream) return e;
        while (folder < s.folders.size() && in_folder >= s.folders[folder].files) {
            ++folder;
            in_folder = 0;
        }
        if (folder >= s.folders.size() || stream >= s.file_sizes.size()) throw Bad{};
        e.original = s.file_sizes[stream++];
        // A solid block's packed size stands on its first entry.
        if (in_folder == 0) e.packed = packed_size(s, s.folders[folder]);
        e.encrypted = s.folders[folder].encrypted();
        e.block = static_cast<uint32_t>(std::min<size_t>(folder, DirectoryEntry::no_block - 1));
        ++in_folder;
        return e;
    }
};

void read_files(Bytes& b, const Streams& s, DirectoryListing& list, EarlyEntries* early) {
    FileProperties f(b.count());
    EntryMaker maker(s, f, list, early);
    list.reserve(f.k);
    size_t empties = 0;
    bool made_early = false;  // the entries were made as their names came
    bool decided_late = false;  // and a property that decides them came after
    for (uint8_t id = b.byte(); id != id_end; id = b.byte()) {
        uint64_t size = b.number();
        if (size > b.n - b.at) throw Bad{};
        Bytes p = b.part(static_cast<size_t>(size));
        if (id == id_empty_stream) {
            f.empty_stream = p.bits(f.k);
            empties = static_cast<size_t>(std::count(f.empty_stream.begin(), f.empty_stream.end(), true));
        } else if (id == id_empty_file) {
            f.empty_file = p.bits(empties);
        } else if (id == id_name) {
            if (p.byte() != 0) throw Bad{};
            bool adding = !made_early;
            decided_late = decided_late || made_early;
            // Names in ASCII take half their bytes here, and a folder's '/'.
            if (adding) list.reserve_names(p.n / 2 + f.k);
            for (size_t i = 0; i < f.k; ++i) {
                size_t begin = p.at, units = 0;
                for (;; p.at += 2, ++units) {
                    p.need(2);
                    if (p.p[p.at] == 0 && p.p[p.at + 1] == 0) break;
                }
                f.names[i] = {p.p + begin, units};
                p.at += 2;
                if (adding) maker.add(i);
            }
            made_early = true;
        } else if (id == id_mtime || id == id_attributes) {
            std::vector<bool> d = p.defined(f.k);
            if (p.byte() != 0) throw Bad{};
            for (size_t i = 0; i < f.k; ++i) {
                if (!d[i]) continue;
                if (id == id_mtime) f.times[i] = p.u64();
                else f.attributes[i] = p.u32();
            }
            (id == id_mtime ? f.times_defined : f.attributes_defined) = std::move(d);
        }
        decided_late = decided_late || (made_early && (id == id_empty_stream || id == id_empty_file));
    }
    if (!made_early || decided_late) maker.add_all();
    bool held = true;
    for (size_t i = 0; i < f.k; ++i) held = maker.finish(i) && held;
    if (held) return;
    // An attribute made a folder of an entry with a stream: made again.
    maker.add_all();
    for (size_t i = 0; i < f.k; ++i) maker.finish(i);
}

void read_header(Bytes& b, DirectoryListing& list, EarlyEntries* early) {
    Streams main;
    for (uint8_t id = b.byte(); id != id_end; id = b.byte()) {
        if (id == id_archive_properties) {
            for (uint8_t t = b.byte(); t != 0; t = b.byte()) b.skip(b.number());
        } else if (id == id_additional_streams) {
            read_streams(b);
        } else if (id == id_main_streams) {
            main = read_streams(b);
        } else if (id == id_files) {
            read_files(b, main, list, early);
        } else {
            throw Bad{};
        }
    }
}

// The header found: the bytes that follow its id, and the stream they are
// decompressed from, when it was packed.
struct HeaderFound {
    Bytes b{nullptr, 0};
    std::unique_ptr<HeaderStream> unpacked;
    uint64_t at = 0;  // where the header lies in the file: damage within it is placed there
};

// Reads what the header needs from the file: the start header, the header,
// and each packed header within it, its decompression begun.  False when
// there is no header to read further (an empty archive, damage, encrypted
// headers: `list` says which).  Every read of the file is done here.
bool find_header(ArchiveFile& file, uint64_t start, DirectoryListing& list, Buffer& header, HeaderFound& found) {
    uint8_t h[start_header_size];
    if (file.read_at(start, h, sizeof h) != static_cast<int32_t>(sizeof h) ||
        std::memcmp(h, signature, 6) != 0 || crc32_of(h + 12, 20) != le32(h + 8)) {
        list.damaged_at = start;
        return false;
    }
    uint64_t offset = le64(h + 12), size = le64(h + 20);
    uint64_t at = start + start_header_size + offset;
    uint64_t end = file.end_position();
    if (size == 0) return false;  // an empty archive
    if (offset > end || size > end - std::min(end, start + start_header_size + offset) || size > largest_header) {
        list.damaged_at = start;
        return false;
    }
    header.allocate(static_cast<size_t>(size));
    if (file.read_past_window(at, header.data(), header.size()) != header.size() ||
        crc32_of(header.data(), header.size()) != le32(h + 28)) {
        list.damaged_at = at;
        return false;
    }
    found.at = at;
    try {
        // The header as read from the file, then each packed header within
        // it, decompressed while it is read.
        found.b = Bytes{header.data(), header.size()};
        for (int depth = 0; depth < 4; ++depth) {
            uint8_t id = found.b.byte();
            if (id == id_header) return true;
            if (id != id_encoded_header) throw Bad{};
            Streams s = read_streams(found.b);
            std::unique_ptr<HeaderStream> next = unpack_header(file, start, s, list);
            if (!next) return false;
            found.unpacked = std::move(next);
            found.b = found.unpacked->bytes();
        }
        throw Bad{};
    } catch (const Bad&) {
        list.damaged_at = at;
    } catch (const std::bad_alloc&) {
        list.damaged_at = at;
    }
    return false;
}

void read_found(HeaderFound& found, DirectoryListing& list, EarlyEntries* early) {
    try {
        read_header(found.b, list, early);
    } catch (const Bad&) {
        list.damaged_at = found.at;
    } catch (const std::bad_alloc&) {
        list.damaged_at = found.at;
    }
}
}  // namespace

void read_7z(ArchiveFile& file, uint64_t start, DirectoryListing& list) {
    Buffer header;
    HeaderFound found;
    if (find_header(file, start, list, header, found)) read_found(found, list, nullptr);
}

struct SevenZipReading::Inside {
    HeaderFound found;
    DirectoryListing list;
    EarlyEntries early;
    std::thread worker;
    bool taken = false;

    ~Inside() {
        if (found.unpacked) found.unpacked->cancel();
        if (worker.joinable()) worker.join();
    }
    void wait() {
        std::unique_lock<std::mutex> hold(early.lock);
        early.changed.wait(hold, [this] { return early.ended; });
    }
};

SevenZipReading::SevenZipReading(std::unique_ptr<Inside> state) : inside(std::move(state)) {}

SevenZipReading::~SevenZipReading() = default;

std::unique_ptr<SevenZipReading> SevenZipReading::start(ArchiveFile& file, uint64_t start, DirectoryListing& list,
                                                        size_t early, size_t early_from) {
    Buffer header;
    auto state = std::make_unique<Inside>();
    if (!find_header(file, start, list, header, state->found)) return nullptr;
    // A header read in memory, or a small one, is read now: its screen would
    // gain nothing that a user could see.
    if (!state->found.unpacked || state->found.unpacked->out.size() < early_from) {
        read_found(state->found, list, nullptr);
        return nullptr;
    }
    state->early.wanted = early;
    Inside* s = state.get();
    auto read = [s] {
        read_found(s->found, s->list, &s->early);
        s->list.take_block_ratios();
        s->early.end();
    };
    try {
        s->worker = std::thread(read);
    } catch (const std::system_error&) {
        read();  // no thread to be had: all of it now
    }
    return std::unique_ptr<SevenZipReading>(new SevenZipReading(std::move(state)));
}

bool SevenZipReading::first_entries(size_t count, DirectoryListing& out) {
    EarlyEntries& e = inside->early;
    count = std::min(count, e.wanted);
    std::unique_lock<std::mutex> hold(e.lock);
    e.changed.wait(hold, [&] { return e.ended || e.copies.size() >= count; });
    if (e.ended) return false;
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        const DirectoryEntry& c = e.copies.entry(i);
        copy_entry(out, e.copies.name(c), c);
    }
    return true;
}

const DirectoryListing& SevenZipReading::whole() {
    inside->wait();
    return inside->list;
}

DirectoryListing SevenZipReading::take() {
    inside->wait();
    if (inside->worker.joinable()) inside->worker.join();
    return std::move(inside->list);
}
