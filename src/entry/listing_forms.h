// vmlist's forms for scripts: JSON Lines and CSV (RFC 4180).  They take an
// entry's fields as values, whatever kind of archive they came from, so
// that every kind is written the same way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ListedArchive {
    std::string_view kind;
    std::string_view path;  // as given, any bytes
    bool self_extracting = false;
    std::string_view names;  // the code page the names are read in
};

// A local time, with its offset from UTC where known.
struct ListedTime {
    int32_t year = 0;  // the calendar year
    uint32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool zone_known = false;
    int32_t zone_minutes = 0;
};

struct ListedEntry {
    std::string_view name;        // as shown, in UTF-8 (any bytes are made valid)
    std::string_view name_bytes;  // as stored
    bool shown_as_stored = false;  // `name` is `name_bytes` itself, unconverted
    uint64_t size = 0;
    // Plain fields and flags rather than optionals: they are set for every
    // one of millions of entries.
    uint64_t packed = 0;
    bool has_packed = true;  // false where the kind keeps no packed size per entry
    uint32_t ratio = 0;
    ListedTime time;
    bool has_time = false;  // false where the entry has no valid one
    bool folder = false;
    bool link = false;
    std::string_view target;  // of a link, where known
    bool has_target = false;
    bool encrypted = false;
    uint64_t position = 0;  // of the entry's header (or central record) in the file
};

struct ListedTotals {
    uint64_t entries = 0;
    uint64_t size = 0;
    uint64_t packed = 0;
    uint32_t ratio = 0;  // the average
    std::string_view names;  // the code page the names were read in, in the end
    std::optional<uint64_t> damaged_at;
    bool damage_in_stream = false;  // damaged_at counts in the unpacked stream, not the file
};

// One JSON object a line, each ended by a newline.
void append_json_archive(std::string& out, const ListedArchive& archive);
void append_json_totals(std::string& out, const ListedTotals& totals);
// The header row of the CSV, ended by CR LF as every row.
void append_csv_header(std::string& out);

// An entry's line is written at `p`, which has room for entry_room(entry)
// bytes; each gives the line's end.  A listing of millions of entries is
// written this way, with no allocation per entry.
// name_bytes is left out (JSON) or empty (CSV) where the name, read back,
// is its stored bytes: shown as stored, and valid UTF-8.
size_t entry_room(const ListedEntry& entry);
char* put_json_entry(char* p, const ListedEntry& entry);
char* put_csv_entry(char* p, const ListedEntry& entry);

// The fields of an entry's line from its size to its flags, as last
// written: neighbouring entries mostly share all of them, and a listing of
// millions writes them once each.
class EntryFigures {
public:
    char* put(char* p, const ListedEntry& entry, bool json);

private:
    // The fields that go into those bytes, in seven words: compared at once.
    using Key = std::array<uint64_t, 7>;
    static Key key_of(const ListedEntry& entry, bool json);
    Key last{};
    bool kept = false;
    size_t length = 0;
    char text[256] = {};
};
char* put_json_entry(char* p, const ListedEntry& entry, EntryFigures& figures);
char* put_csv_entry(char* p, const ListedEntry& entry, EntryFigures& figures);
