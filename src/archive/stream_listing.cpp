/*
 * Finds out which stream format a file holds, then walks its members one at a time. Recognition
 * looks at the first 512 bytes, decompressed if need be, and picks a decoder; the listing then
 * opens a source of its own, so the walk starts again at the stream's first byte. Each call of
 * next runs the decoder once, notes damage from the decompressor or the decoder, and puts the
 * member in the entry store. The position it returns reads the same entry again later. After the
 * end or damage to the format the walk stays ended.
 */
#include "archive/stream_listing.h"

#include <sys/stat.h>

#include <cstring>

#include "archive/archive_file.h"
#include "archive/kinds.h"
#include "archive/stream_formats.h"

namespace {
// The tar kind for each compression, and the kind of a file of one member.
int32_t tar_kind(Compression c) {
    switch (c) {
    case Compression::Gzip: return kind_tar_gz;
    case Compression::Bzip2: return kind_tar_bz2;
    case Compression::Xz: return kind_tar_xz;
    case Compression::Zstd: return kind_tar_zst;
    case Compression::None: break;
    }
    return kind_tar;
}

int32_t single_kind(Compression c) {
    switch (c) {
    case Compression::Gzip: return kind_gz;
    case Compression::Bzip2: return kind_bz2;
    case Compression::Xz: return kind_xz;
    case Compression::Zstd: return kind_zst;
    case Compression::None: break;
    }
    return kind_none;
}

// gzip's header: 1F 8B, method, flags, 4 bytes mtime, extra flags, OS; then,
// by the flags, 4 the extra field (2-byte length), 8 the original name
// (ended by a zero byte).
struct GzipHeader {
    std::string name;
    int64_t mtime = 0;
};

GzipHeader read_gzip_header(ArchiveFile& file) {
    GzipHeader g;
    uint8_t h[4096];
    size_t n = file.read_past_window(0, h, sizeof h);
    // Too short for the fixed header: no name and time 0, so the caller falls back on the file's
    // own.
    if (n < 10) return g;
    // Little-endian. The top byte is widened to unsigned before the shift, so a time past 2038
    // doesn't turn negative.
    g.mtime = static_cast<int64_t>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24);
    size_t at = 10;
    // An extra field of 6 bytes puts the name at 10 + 2 + 6 = 18. When its length wasn't read,
    // `at` goes past `n` and the name is left out.
    if (h[3] & 4) at += n >= 12 ? 2 + (h[10] | h[11] << 8) : n;
    if ((h[3] & 8) && at < n) {
        const void* zero = std::memchr(h + at, 0, n - at);
        // A name whose zero byte is not within the bytes read stays empty.
        if (zero) g.name.assign(reinterpret_cast<const char*>(h + at), static_cast<const uint8_t*>(zero) - (h + at));
    }
    return g;
}

std::string last_component(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The member's name: the one the gzip header keeps, else the file's name
// less its suffix.  Only the last component, so that it names a file in
// the folder an archiver writes to.
std::string single_name(const std::string& kept, const char* path, Compression c) {
    std::string name = last_component(kept);
    if (!name.empty() && name != "." && name != "..") return name;
    name = last_component(path ? path : "");
    static const char* const suffixes[] = {".gz", ".bz2", ".xz", ".zst", ".z", ".bz", ".zstd", nullptr};
    for (const char* const* s = suffixes; *s; ++s) {
        size_t n = std::strlen(*s);
        // The name must be longer than the suffix, so a file called just ".gz" keeps its name.
        // "notes.txt.GZ" gives "notes.txt".
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, *s) == 0) return name.substr(0, name.size() - n);
    }
    // A .tgz reaches here when its content wasn't recognised as an archive: "src.tgz" gives
    // "src.tar".
    if (c == Compression::Gzip && name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".tgz") == 0)
        return name.substr(0, name.size() - 4) + ".tar";
    // Empty when there is no path or it ends in a slash.
    return name.empty() ? "data" : name;
}

int64_t file_mtime(const char* path) {
    struct stat st {};
    return path && stat(path, &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
}
}  // namespace

// The reader keeps a reference to the source, so `source` must stay declared before `reader` in
// the class: members are initialised in that order.
StreamListing::StreamListing(ArchiveFile& file, Compression c, std::unique_ptr<StreamFormat> f)
    : source(c == Compression::None ? open_plain(file) : open_decompressed(file, c)),
      reader(*source),
      format(std::move(f)),
      compression_around(c),
      compressed(c != Compression::None) {}

std::unique_ptr<StreamListing> StreamListing::recognise(ArchiveFile& file, const uint8_t* head, int32_t count,
                                                        const char* path, int32_t& kind) {
    kind = kind_none;
    Compression c = compression_of(head, count);
    uint8_t block[512] = {};
    size_t got;
    if (c == Compression::None) {
        got = file.read_past_window(0, block, sizeof block);
    } else {
        // Without threads, as only 512 bytes are wanted. The probe is dropped after them.
        auto probe = open_decompressed(file, c, false);
        got = 0;
        while (got < sizeof block) {
            size_t n = probe->read(block + got, sizeof block - got);
            // The stream may be shorter than a block: `got` then tells the recognisers how much of
            // it is real, the rest being zeros.
            if (n == 0) break;
            got += n;
        }
    }
    std::unique_ptr<StreamFormat> format;
    if (is_tar_header(block, got)) {
        kind = tar_kind(c);
        format = make_tar_format();
    } else if (c == Compression::None && is_ar_start(block, got)) {
        // Only uncompressed: a compressed ar falls through and is listed as a single member.
        kind = kind_ar;
        format = make_ar_format();
    } else if (is_cpio_start(block, got)) {
        // Compressed too: an initramfs image, an rpm's payload.
        kind = kind_cpio;
        format = make_cpio_format();
    } else if (c != Compression::None) {
        kind = single_kind(c);
        GzipHeader g;
        if (c == Compression::Gzip) g = read_gzip_header(file);
        // A gzip time of 0 means none was kept, so the file's own stands in. The member's length
        // isn't known yet: the first next reads the whole stream for it.
        format = make_single_format(single_name(g.name, path, c), g.mtime ? g.mtime : file_mtime(path));
    } else {
        return nullptr;
    }
    std::unique_ptr<StreamListing> listing(new StreamListing(file, c, std::move(format)));
    listing->single = kind == single_kind(c);
    listing->file_size = file.end_position();
    return listing;
}

void StreamListing::note_damage(uint64_t at, bool in_stream) {
    // The first damage noted stands; later calls change nothing.
    if (damaged_at != not_damaged) return;
    damaged_at = at;
    damage_in_stream = in_stream;
}

bool StreamListing::next(StoredEntry& out, uint64_t& position) {
    if (ended) return false;
    StreamStep step = format->next(reader, entry);
    // Damage the decompressor found comes first: the format saw only its end.
    if (source->damaged_at != StreamSource::not_damaged) note_damage(source->damaged_at, source->damage_in_stream);
    if (step != StreamStep::Entry) {
        ended = true;
        // The decoder counts in the stream it reads, which is the file itself only when nothing is
        // compressed.
        if (step == StreamStep::Damaged) note_damage(format->damaged_at, compressed);
        return false;
    }
    if (format->cut) {
        // A member cut short is still returned by this call; the next one gives false.
        ended = true;
        note_damage(entry.header_at, compressed);
    }
    out.cut = format->cut;
    out.original = entry.original;
    // A single member takes up the whole file. In a tar.gz, `stored` counts decompressed bytes, so
    // the packed size is marked unknown below.
    out.packed = single ? file_size : entry.stored;
    out.packed_known = single || !compressed;
    out.utf8 = entry.utf8;
    out.mtime = entry.mtime;
    out.name = entry.name;
    out.folder = entry.folder;
    out.symlink = entry.symlink;
    // Of two hard links with the same name, the later one's target is kept.
    if (!entry.link_target.empty()) hard_links[entry.name] = entry.link_target;
    // The mark is a bit of its own that entry_at requires and strips before it asks the store.
    position = store.add(out) | kept_mark;
    if (out.cut) cut_position = position;
    // Reads the entry back, so that the caller gets here what a later entry_at gives.
    entry_at(position, out);
    return true;
}
