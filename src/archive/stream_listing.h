// The listing of an archive read from a stream: recognition of the kind
// (the format, and the compression around it), the walk through the
// format's decoder, and the entries kept for reading again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "archive/entry_store.h"
#include "archive/stream_entry.h"
#include "archive/stream_source.h"

class ArchiveFile;

class StreamListing {
public:
    static constexpr uint64_t not_damaged = UINT64_MAX;
    // Marks the positions of kept entries, so that none is taken for an
    // offset in the file (where a walk over headers was found damaged).
    static constexpr uint64_t kept_mark = uint64_t{1} << 55;
    // The stream kind of the file whose first bytes are `head`, with its
    // listing; kind_none (and null) for none.  `path` gives a compressed
    // file of one member its name.
    static std::unique_ptr<StreamListing> recognise(ArchiveFile& file, const uint8_t* head, int32_t count,
                                                    const char* path, int32_t& kind);
    // Reads the next entry and keeps it; false at the end or on damage.
    bool next(StoredEntry& entry, uint64_t& position);
    // An entry read before.
    bool entry_at(uint64_t position, StoredEntry& entry) const {
        return position & kept_mark && store.read(position & ~kept_mark, entry);
    }
    size_t kept_bytes() const { return store.bytes(); }
    // The member the hard link `name` names; empty for any other entry.
    std::string hard_link_target(const std::string& name) const {
        auto link = hard_links.find(name);
        return link == hard_links.end() ? std::string() : link->second;
    }

    // Where the walk found the archive damaged: a byte of the file, or, with
    // `damage_in_stream`, of the decompressed stream.
    uint64_t damaged_at = not_damaged;
    bool damage_in_stream = false;
    // The kept entry whose data the damage cuts, or not_damaged.
    uint64_t cut_position = not_damaged;
    // The compression around the format (None for a plain tar, ar or cpio).
    Compression compression() const { return compression_around; }

private:
    StreamListing(ArchiveFile& file, Compression compression, std::unique_ptr<StreamFormat> format);
    void note_damage(uint64_t at, bool in_stream);

    std::unique_ptr<StreamSource> source;
    StreamReader reader;
    std::unique_ptr<StreamFormat> format;
    Compression compression_around;
    bool compressed;
    // A compressed file of one member: its packed size is the file's.
    bool single = false;
    uint64_t file_size = 0;
    bool ended = false;
    StreamEntry entry;
    EntryStore store;
    // Few archives hold hard links: they are kept apart, by name.
    std::map<std::string, std::string> hard_links;
};
