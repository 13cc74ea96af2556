// The reader of one archive's directory: recognises the kind from the first
// bytes and walks the entry headers one at a time, never touching the data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"
#include "archive/entry.h"
#include "archive/header.h"
#include "archive/kinds.h"
#include "archive/listed_archive.h"
#include "archive/report_format.h"
#include "archive/stream_listing.h"
#include "archive/zip_directory.h"
#include "text/code_page.h"
#include "text/str.h"

class SevenZipReading;

class ArcBrowser {
public:
    explicit ArcBrowser(const char* path);
    // Reads an archive held in memory; `name` stands for its path.
    ArcBrowser(const char* name, const uint8_t* data, size_t size);
    ArcBrowser(const ArcBrowser&) = delete;
    ArcBrowser& operator=(const ArcBrowser&) = delete;
    virtual ~ArcBrowser();

    virtual int valid();
    // Each report writes one line into `buf` (replacing what it held).
    virtual std::string& top_report(std::string& buf);
    virtual std::string& item_report(std::string& buf);
    virtual std::string& bottom_report(std::string& buf);

    // Restarts the walk and recognises the kind afresh; gives the kind.
    int detect();
    // Decodes the next entry into the fields and reports it into `line`:
    // 1, or 0 when the directory has ended (`line` is then left alone).
    int next(std::string& line);
    // The same without making the line or setting `item_name`: the entry
    // is in the other fields and in the totals.  For a lister that appends
    // the lines itself, with append_item, and copies no name.
    int next_entry();
    // Goes past up to `most` entries for the names' guess alone (while it
    // is made), and gives how many: a zip's central records give their
    // names and marks and nothing else is decoded; the other kinds decode
    // each entry as next_entry().  The fields and totals then say nothing
    // of the entries, but the count.
    uint64_t guess_over(uint64_t most);
    // Appends the comma-separated line of the entry that next() or
    // next_entry() decoded last to `out`.
    void append_item(std::string& out) const;
    // Writes that line at `out`, which has room for item_room() bytes, and
    // gives its end.
    char* put_item(char* out) const;
    size_t item_room() const;
    // Length of the name that ends that line.
    size_t item_name_length() const { return name_length; }
    // Decodes again the entry that next() reported at `position` (its
    // `entry_position` then), into the fields, and reports it into `line`;
    // the walk and the totals stay as they are.  1, or 0 when no entry is
    // there any more.
    int decode_at(uint64_t position, std::string& line);
    // The entry next() decoded last is packed with others in one block (a
    // solid 7z block, a cab folder): its packed size and ratio are the
    // block's, and change when another entry of the block does.
    bool entry_in_block() const { return listing && listed_ratio >= 0; }
    // The entry next() or next_entry() decoded last, as a value.
    Entry reached_entry() const;
    // The entry at `position` (as reached_entry() gave it then), read
    // again; the walk, the totals and the fields of the entry reached stay
    // as they are.  False when no entry is there any more.
    bool entry_at(uint64_t position, Entry& entry);
    // The position of the entry the damage cuts off (its data, or its
    // header), or not_damaged.
    uint64_t cut_position() const;
    // The member the hard link `name` names, where the kind records one
    // (tar): an archiver extracts a hard link only with its target.  Empty
    // for any other entry.
    std::string hard_link_target(const std::string& name) const;
    // The stored name of the entry at `position`, read again without
    // copying it: valid until the next entry is read.  Empty when no entry
    // is there.
    bool stored_name_at(uint64_t position, std::string_view& name);
    // From now on a zip is listed by walking its local headers even when
    // its central directory reads whole; restarts the walk.  For tests that
    // compare the two.
    void use_local_headers();
    // A listing may decode blocks of entries on several threads, each block
    // walked by its own walker over the same file: where a walk stands
    // between two entries (the next header's offset, or the next central
    // record's and the records left).
    struct WalkPlace {
        uint64_t offset = 0;
        uint64_t records_left = 0;
    };
    // The kind walks header after header (or central record after central
    // record), so that a walk can start at any place it passed.
    bool walks_in_blocks() const;
    WalkPlace walk_place() const { return {from_central ? central.place() : next_offset, from_central ? central.records_left() : 0}; }
    // Another walker of this archive, as detect() left this one, with its own
    // handle of the file; null when the file cannot be opened again.
    std::unique_ptr<ArcBrowser> block_walker() const;
    // The places of every place_every-th entry from the first, where the
    // kind knows them before the walk (a zip's central directory, checked
    // whole); else none.
    static constexpr uint64_t place_every = ZipCentralListing::mark_every;
    std::vector<WalkPlace> known_places() const;
    // Starts the walk at `place`, the totals (and the guess, when it is
    // being made) from nothing.
    void walk_from(WalkPlace place);
    // Goes on at `place`, the totals and the guess kept: where walkers of
    // blocks ended, their totals added in.
    void go_on_from(WalkPlace place);
    // The counts and sums of a walk and the damage it found, which the
    // walks of blocks add up in order to what one walk would have made.
    struct WalkTotals {
        int32_t count = 0;
        int64_t encrypted_count = 0;
        uint32_t ratio_sum = 0;
        uint64_t total_original = 0, total_packed = 0;
        bool wide_totals = false;
        uint64_t damaged_at = not_damaged;
        bool headers_encrypted = false;
    };
    WalkTotals walk_totals() const;
    void add_walk_totals(const WalkTotals& later);
    // The walk has fixed folder_page() (see there); a walk whose blocks
    // were walked elsewhere fixes it as the block that did would have.
    bool folder_page_fixed() const { return separator_page.has_value(); }
    void fix_folder_page(CodePage page) {
        if (!separator_page) separator_page = page;
    }
    // Goes past the next entry, reading no more of it than where the one
    // after it starts; false where next_entry() would end the walk.
    bool skip_entry();
    // One header of a kind that walks header after header (not a zip's
    // central directory): what the walk makes of it, next_offset moved
    // past it unless the walk ends there.
    Step step_header();
    // A zip listed from its central directory: `entry_position` is then the
    // offset of the entry's central record.
    bool from_central_directory() const { return from_central; }
    // A 7z, cab or ISO image, listed from its directory read whole:
    // `entry_position` then stands for the entry's index.
    bool from_listing() const { return listing; }
    // Listed from its central directory, the zip does not hold its entries'
    // data: it lost its first bytes, is the directory alone, or is the last
    // part of a split archive (the damage is then at byte 0).
    bool entries_outside_file() const {
        return from_central && (central.missing_bytes() > 0 || central.names_other_parts());
    }

    // The code page the names are read in: the one asked for, else the
    // guess from the names read so far.
    CodePage names_code_page() const { return names_asked ? *names_asked : names_guess.result(); }
    // The name of the entry decoded last as the screen shows it, in UTF-8:
    // its Unicode path, a name marked UTF-8 as it is, any other converted
    // from the names' code page (unless one was asked for, a name that is
    // valid UTF-8 as UTF-8).  `stored` is its name as stored.
    std::string shown_name(std::string_view stored) const;
    // The name shows its stored bytes as they are: ASCII, with no Unicode path.
    bool shown_as_stored(std::string_view stored) const { return entry_unicode_path.empty() && is_ascii(stored); }
    // The code page that shown_name reads a name of that entry in.
    CodePage code_page_of(std::string_view stored) const;
    // The code page that tells which '\' of a name separates folders: the one
    // asked for, else the guess as it stood at the first name where the
    // choice mattered (a '\' right after a byte above 0x7F), kept from then
    // on, so that a name splits the same in the walk and when it is read
    // again; before such a name, the guess so far.
    CodePage folder_page() const { return names_asked ? *names_asked : separator_page.value_or(names_code_page()); }
    // The stored name of the entry decoded last, until the next is decoded.
    std::string_view stored_name() const { return {name_at, name_length}; }

    std::optional<CodePage> names_asked;  // by a key, an option or the configuration
    CodePageGuess names_guess;            // fed by the walk, each entry once
    bool guess_names = true;
    // Whether a '\' between folders (lzh) is listed as '/'; a lister that
    // converts the names itself afterwards keeps them.
    bool split_backslashes = true;
    // The entry decoded last keeps such '\\' separators in its name.
    bool entry_backslash_folders = false;
    // The entry decoded last marks its name as UTF-8, or has a Unicode path.
    bool entry_utf8 = false;
    std::string_view entry_unicode_path;
    // The "version made by" of the entry decoded last, from a zip's central
    // directory; made_by_unknown elsewhere.
    static constexpr uint8_t made_by_unknown = 0xFF;
    uint8_t entry_made_by = made_by_unknown;
    uint8_t entry_made_version = 0;
    // What the header says of the entry decoded last, where the kind says
    // it: EntryFlag bits (folder, link, encrypted).
    uint8_t entry_marks = 0;
    // The archive's headers are encrypted (7z -mhe, rar -hp): nothing is
    // listed without the password.
    bool headers_encrypted = false;
    // Lists from now on the entries its archiver listed (an archive whose
    // headers are encrypted), from the start; until the kind is detected
    // again.
    void adopt_listing(DirectoryListing listing);
    // rar's block format, 4 or 5; 0 for the other kinds.
    int rar_format() const { return variant; }
    // That listing, when the entries come from it; else null.
    const DirectoryListing* archiver_listing() const { return listed_by_archiver ? &listed : nullptr; }
    // The directory read whole (7z, cab, ISO image), when the entries come
    // from one (waited for while a 7z's is read); else null.
    const DirectoryListing* whole_directory() const;
    // A 7z's packed header of many entries is decoded on a thread after
    // detect() and waited for by the walk; its names and sizes come long
    // before its times.  While it is decoded, this makes the walk go over
    // its first `count` entries (at most early_entries_kept) once they are
    // made, without their times (times_to_come()), and gives true; false,
    // the walk left alone, when the directory is read already.
    bool walk_early_entries(size_t count);
    // Back from those entries to the whole directory, waited for; the walk
    // and its totals start again.
    void end_early_entries();
    bool times_to_come() const { return early_entries; }
    static constexpr size_t early_entries_kept = 512;

    int32_t kind = kind_none;
    // Found behind a program's code (a self-extracting archive), not at the start.
    bool self_extracting = false;
    // Where the archive begins: the length of a program or script before it.
    uint64_t archive_start = 0;
    str arc_name;
    ArchiveFile in;
    uint64_t next_offset = 0;
    uint64_t entry_position = 0;  // of the header (or central record) next() reported last
    int32_t count = 0;
    int64_t encrypted_count = 0;  // of the entries counted, those with encrypted data
    uint32_t ratio_sum = 0;
    // The sums in 64 bits; shown_total() gives them as they are listed.
    uint64_t total_original = 0;
    uint64_t total_packed = 0;
    uint64_t arc_size = 0;
    // Sizes from 32-bit fields are below 2^32; a 64-bit field (`wide`) may
    // hold any size.
    uint64_t original = 0;
    uint64_t packed = 0;
    // The entry has a packed size of its own: not a member of a compressed
    // stream (its `packed` is then 0).
    bool packed_known = true;
    bool wide = false;
    // Some entry so far had a 64-bit size: the totals are listed in 64 bits,
    // else in 32 bits, wrapping round as they always have.
    bool wide_totals = false;
    uint32_t ratio = 0;
    uint32_t day = 0;
    uint32_t month = 0;
    int32_t year = 0;  // counted from 1980; below 0 for a Unix time before 1980
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
    // A Unix time is shown in local time, of this offset from UTC; an MS-DOS
    // stamp is a local time of no known zone.
    bool zone_known = false;
    int32_t zone_minutes = 0;
    str item_name;
    uint8_t header[header_size] = {};
    int32_t read_count = 0;
    // Where the walk found the archive damaged (see walk_end.h), or not_damaged.
    static constexpr uint64_t not_damaged = UINT64_MAX;
    uint64_t damaged_at = not_damaged;
    // The average of the entries' ratios, as the totals line shows it.
    uint32_t average_ratio() const;
    // The damage is at that byte of the decompressed stream, not of the file.
    bool damage_in_stream = false;

protected:
    uint64_t shown_total(uint64_t total) const { return wide_totals ? total : static_cast<uint32_t>(total); }
    // Sums of packed sizes over some of the entries mean something: not for
    // the members of a compressed stream.
    bool packed_sums() const { return !in_compressed_stream(); }
    // A tar or cpio inside gzip, bzip2, xz or zstd: its members have no
    // packed sizes of their own.
    bool in_compressed_stream() const;
    const char* file_word() const { return count <= 1 ? "file" : "files"; }

private:
    void read_header(uint64_t offset);
    // The counts and sums of a walk from the start, and the damage it found.
    void clear_totals();
    void note_damage(uint64_t offset) {
        if (damaged_at == not_damaged) damaged_at = offset;
    }
    bool next_header();
    bool next_central_record();
    void take_central_record(const CentralEntry& entry);
    bool decode_next();
    void report(std::string& line);
    void take_ratio();
    void take_item_name();
    void add_to_totals();
    void take_name(const NameField& directory, const NameField& name);
    void append_field(std::string& text, const NameField& field);
    // `name_text` holds a name stored with '\\' between its folders, in
    // the archive's code page: they become '/' where they are separators.
    void take_backslash_folders();

    ZipDirectory zip_directory;
    ZipCentralListing central;
    DirectoryListing listed;
    // A 7z's directory still being read; `listed` holds it once the walk
    // has waited for it (or the first entries, while early_entries).
    std::unique_ptr<SevenZipReading> reading;
    bool early_entries = false;
    void finish_reading();
    bool listing = false;
    bool listed_by_archiver = false;
    size_t listing_cursor = 0;
    bool next_listed();
    int64_t listed_ratio = -1;  // the block's ratio of the listed entry, when it has one
    void take_listed(size_t index);
    int32_t variant = 0;  // rar's block format: 4 or 5
    bool from_central = false;
    bool local_headers_only = false;
    bool walking = true;  // false while an entry is read again
    // Where the walk stands, and the damage it found: what reading an entry
    // again moves and puts back.
    struct ReadingPlace {
        uint64_t next_offset;
        uint64_t entry_position;
        uint64_t damaged_at;
    };
    ReadingPlace reading_place() const { return {next_offset, entry_position, damaged_at}; }
    void return_to(const ReadingPlace& place) {
        next_offset = place.next_offset;
        entry_position = place.entry_position;
        damaged_at = place.damaged_at;
    }
    // Reads the entry at `position` again into the fields; the walk's place
    // and totals are left alone.
    bool read_again(uint64_t position);
    std::optional<CodePage> separator_page;  // see folder_page()
    void keep_separator_page(std::string_view name, size_t first_high);
    bool name_guessed = false;  // take_name gave the guess the name as stored
    void feed_guess(NameSystem system);
    std::string name_text;  // a name being put together from its parts
    // The name of the entry decoded last: in `header`, in `name_text` or in
    // the central directory's bytes, until the next entry is decoded.
    const char* name_at = "";
    size_t name_length = 0;
    // Neighbouring entries often share a Unix time: the last one, in local time.
    struct LocalTime {
        uint32_t day, month;
        int32_t year;
        uint32_t hour, minute, second;
        int32_t zone_minutes;
    };
    int64_t last_unix_time = 0;
    LocalTime last_local_time{};
    // Neighbouring entries often have the same sizes: the last ratio.
    uint64_t ratio_original = 0, ratio_packed = 0;
    bool ratio_wide = false;
    uint32_t last_ratio = 0;
    mutable CommaFigures figures;  // put_item's, the last ones kept
    void take_stamp(uint32_t stamp, bool date_first);
    void take_unix_time(int64_t seconds);

    // tar, ar, cpio and compressed files: read from a stream, their entries kept.
    std::unique_ptr<StreamListing> stream;
    bool next_stream_entry();
    void take_stored_entry(const StoredEntry& entry);
};
