/*
 * Walks an archive held in a file or in memory and gives each entry's sizes, ratio, date and name.
 * detect() settles the kind from the bytes and, with it, where next() draws entries from: a
 * directory decoded beforehand, a stream of members, a zip's central directory, or headers read
 * one after another. Each source fills the same fields of the current entry, and the ratio, the
 * reports and the totals are made from those fields. The name is often a view into a buffer that
 * the next decoding overwrites, so it must be used or copied first. detect() also restarts a walk,
 * while read_again() decodes one known entry without moving it.
 */
#include "archive/arc_browser.h"

#include <algorithm>
#include <ctime>
#include <cstring>
#include <utility>
#include <vector>

#include "archive/ratio.h"
#include "archive/report_format.h"
#include "archive/sevenz.h"
#include "archive/stub_search.h"
#include "archive/walk_end.h"

namespace {
// There is no length check: callers pass the header buffer, which read_header() fills with zeros
// past a short read.
bool starts_with(const uint8_t* h, const char* bytes, size_t n) { return std::memcmp(h, bytes, n) == 0; }
// Sector 16 begins at 16 * 2048 = 32768; the descriptor's first byte is its type, so the "CD001"
// mark is one byte further on.
constexpr uint64_t iso_mark_at = 32769;
// A listed entry's position is its index above this, so that it is never
// taken for a byte offset (where the damage was found, say).
constexpr uint64_t listed_position_base = uint64_t{1} << 55;
// A 7z header of fewer bytes unpacked is decoded in a few ms: its first
// screen waits for the whole of it.
constexpr size_t early_entries_from = size_t{1} << 20;
}  // namespace

ArcBrowser::ArcBrowser(const char* path) : arc_name(path) {
    if (in.open(path)) detect();
}

ArcBrowser::ArcBrowser(const char* name, const uint8_t* data, size_t size) : arc_name(name) {
    in.open_bytes(data, size);
    // block_walker() relies on this test: it passes no bytes, so no kind is looked for and the
    // fields are copied in afterwards.
    if (in.good()) detect();
}

ArcBrowser::~ArcBrowser() = default;

int ArcBrowser::valid() { return kind != kind_none; }

// read_count keeps how many bytes are real. The rest is zeroed so that a header cut by the end of
// the file is not completed with bytes left from the header before it.
void ArcBrowser::read_header(uint64_t offset) {
    read_count = in.read_at(offset, header, header_size);
    if (read_count < header_size) std::memset(header + read_count, 0, static_cast<size_t>(header_size - read_count));
}

// The damage position is cleared along with the sums, so this must run before whatever notes
// damage for the new walk, not after it.
void ArcBrowser::clear_totals() {
    count = 0;
    encrypted_count = 0;
    ratio_sum = total_original = total_packed = 0;
    damaged_at = not_damaged;
    wide_totals = false;
}

// Starts over from the first byte, so it also serves to rewind. local_headers_only is not reset
// here, which is how use_local_headers() lasts through later calls.
int ArcBrowser::detect() {
    next_offset = 0;
    kind = kind_none;
    clear_totals();
    zip_directory.reset();
    names_guess.clear();
    separator_page.reset();
    headers_encrypted = false;
    listing = false;
    listed_by_archiver = false;
    listing_cursor = 0;
    reading.reset();
    early_entries = false;
    listed.clear();
    variant = 0;
    last_local_time = {};  // the time zone may have changed
    read_header(0);
    arc_size = in.end_position();
    damage_in_stream = false;
    packed_known = true;
    self_extracting = false;
    // Streams are tried before the marks below, and one that is recognised ends the detection
    // early. from_central is cleared on that path because an earlier detect() may have set it.
    stream = StreamListing::recognise(in, header, read_count, arc_name.c_str(), kind);
    if (stream) {
        from_central = false;
        // Members inside a compressed stream have no packed size of their
        // own: the archive's size on disk stands for them all.
        if (in_compressed_stream()) total_packed = arc_size;
        return kind;
    }
    // An lzh header of a four-character name is 26 bytes long: its first
    // byte is 0x1A, the mark of the ARC family, so the lzh test comes first.
    if (is_lzh_method(header + 2)) {
        kind = kind_lzh;
    } else if (starts_with(header, "\x1aST", 3) || starts_with(header, "\x1aHP", 3)) {
        // These marks begin with 0x1A too, so they have to be tested before the one-byte test that
        // follows.
        kind = kind_hyp;
    } else if (header[0] == 0x1A) {
        kind = kind_pak;
    } else if (starts_with(header, "PK", 2)) {
        // Two letters are enough here, so a zip without entries, which starts with its end record
        // instead of a local header, is taken as well.
        kind = kind_zip;
    } else if (header[0] == 0x60 && header[1] == 0xEA) {
        kind = kind_arj;
        // The length at offset 2 leaves out ten bytes: the mark, the length itself, the CRC and
        // the size word of the extended header. A main header of length 40 puts the first entry at
        // 50.
        next_offset = le16(header + 2) + 10;
    } else if (starts_with(header, "ZOO", 3)) {
        kind = kind_zoo;
        next_offset = 42;
    } else if (starts_with(header, "7z\xBC\xAF\x27\x1C", 6)) {
        kind = kind_7z;
    } else if (starts_with(header, "Rar!\x1A\x07", 6)) {
        kind = kind_rar;
    } else if (starts_with(header, "MSCF", 4)) {
        kind = kind_cab;
    } else {
        // An ISO image's first descriptor is at sector 16, after 32 KiB that
        // may hold a boot record or a partition table.
        uint8_t mark[5];
        // Reached when no mark at the start matched. A file too short to hold all five bytes gives
        // a smaller count and stays without a kind here.
        if (in.read_at(iso_mark_at, mark, 5) == 5 && std::memcmp(mark, "CD001", 5) == 0) kind = kind_iso;
    }
    self_extracting = false;
    archive_start = 0;
    if (kind == kind_none) {
        // Nothing at the start: an archive behind a script or a program.
        StubFind found = find_behind_stub(in, header);
        kind = found.kind;
        self_extracting = kind != kind_none && found.behind_program;
        next_offset = found.archive_start;
        archive_start = found.archive_start;
        if (kind == kind_arj) {
            // The buffer still holds the start of the stub, so the main header is read where the
            // archive begins. Found at 5000 with a length of 40, it puts the first entry at 5050.
            read_header(next_offset);
            next_offset += le16(header + 2) + 10;
        }
    }
    if (kind == kind_rar) {
        // Read again because the archive may lie behind a stub. The seventh byte of the signature
        // tells the layouts apart: 1 means the 8-byte signature of RAR 5, otherwise it is the
        // 7-byte one.
        read_header(next_offset);
        variant = header[6] == 1 ? 5 : 4;
        next_offset += variant == 5 ? 8 : 7;
    }
    arc_size = in.end_position();
    listing = is_listed_kind(kind);
    if (listing && kind == kind_7z) {
        // When a reading comes back, the directory is not complete yet and finish_reading() puts
        // it into listed later. Without one, listed is what the walk will use, so its block ratios
        // are taken at once.
        reading = SevenZipReading::start(in, next_offset, listed, early_entries_kept, early_entries_from);
        if (!reading) listed.take_block_ratios();
    } else if (listing) {
        listed.read(kind, in, next_offset);
    }
    if (listing) {
        // A directory can claim to lie beyond the end of the file. The position is held to
        // arc_size, so a claim of 5000 in a file of 3000 bytes is noted at 3000.
        if (listed.damaged_at != DirectoryListing::not_damaged) note_damage(std::min(listed.damaged_at, arc_size));
        headers_encrypted = listed.headers_encrypted;
    }
    // The archive's own header (arj's main header, zoo's) is cut.
    if (next_offset > arc_size) note_damage(0);
    // The central directory is what the archivers act on, and it is one
    // read at the end of the file instead of one per entry.
    from_central = kind == kind_zip && !local_headers_only && central.open(in);
    // Listed from its directory, the entries' data are not in this file.
    if (entries_outside_file()) note_damage(0);
    return kind;
}

// Does nothing once the reading has been taken, so decode_next() can call it for every entry. It
// replaces listed as a whole, which ends the use of names that pointed into the early entries.
void ArcBrowser::finish_reading() {
    if (!reading) return;
    listed = reading->take();
    reading.reset();
    early_entries = false;
    if (listed.damaged_at != DirectoryListing::not_damaged) note_damage(std::min(listed.damaged_at, arc_size));
}

// The directory stays owned by this object or by its reading. What the pointer leads to is
// replaced or gone after detect(), adopt_listing() or finish_reading().
const DirectoryListing* ArcBrowser::whole_directory() const {
    if (!listing) return nullptr;
    return reading ? &reading->whole() : &listed;
}

// Possible only before the first entry has been taken. While early_entries is set, decode_next()
// leaves the reading alone and the walk stops at the end of this first part; end_early_entries()
// then starts again at entry 0 with the whole directory.
bool ArcBrowser::walk_early_entries(size_t count) {
    if (!reading || early_entries || listing_cursor > 0) return false;
    early_entries = reading->first_entries(count, listed);
    return early_entries;
}

void ArcBrowser::end_early_entries() {
    if (!early_entries) return;
    // Cleared before finish_reading(), which may note the directory's damage; the other way round
    // that note would be lost.
    clear_totals();
    listing_cursor = 0;
    finish_reading();
}

// Puts a directory made elsewhere in place of what detect() found. A pending reading is dropped,
// or finish_reading() would overwrite the new one. decode_next() asks for a listing first, so this
// one also goes before a stream or a central directory.
void ArcBrowser::adopt_listing(DirectoryListing listing_given) {
    reading.reset();
    early_entries = false;
    listed = std::move(listing_given);
    listing = listed_by_archiver = true;
    listing_cursor = 0;
    clear_totals();
}

bool ArcBrowser::walks_in_blocks() const {
    if (stream || listing || kind == kind_rar) return false;
    // The range rests on the numeric order of the kinds, the same order that indexes
    // kind_steppers. A zip has no stepper there, so it qualifies only through its central
    // directory.
    return from_central || (kind >= kind_pak && kind <= kind_zoo && kind != kind_zip);
}

// Gives a second walker over the same file with its own reader, or null if the file cannot be
// opened by its name. The naming settings go along so that names are split and decoded alike. The
// caller sets its place with walk_from().
std::unique_ptr<ArcBrowser> ArcBrowser::block_walker() const {
    // Made without detect(): the kind and the directory are as found here.
    auto w = std::make_unique<ArcBrowser>(arc_name.c_str(), nullptr, 0);
    if (!w->in.open(arc_name.c_str())) return nullptr;
    w->kind = kind;
    w->self_extracting = self_extracting;
    w->archive_start = archive_start;
    w->arc_size = arc_size;
    w->variant = variant;
    w->from_central = from_central;
    w->local_headers_only = local_headers_only;
    w->central = central;
    w->names_asked = names_asked;
    w->guess_names = guess_names;
    w->split_backslashes = split_backslashes;
    w->names_guess = names_guess;
    w->separator_page = separator_page;
    return w;
}

std::vector<ArcBrowser::WalkPlace> ArcBrowser::known_places() const {
    std::vector<WalkPlace> places;
    if (!from_central) return places;
    const std::vector<uint64_t>& marks = central.record_marks();
    // Mark i belongs to record i * place_every. If place_every were 1000, a directory of 2500
    // records would give places with 2500, 1500 and 500 records left. Other kinds get an empty
    // list, as their places are found by stepping over headers with skip_entry().
    for (size_t i = 0; i < marks.size(); ++i) places.push_back({marks[i], central.records() - i * place_every});
    return places;
}

void ArcBrowser::walk_from(WalkPlace place) {
    clear_totals();
    // A guess fixed before the walk stays; one being made starts afresh.
    if (guess_names) names_guess.clear();
    separator_page.reset();
    go_on_from(place);
}

ArcBrowser::WalkTotals ArcBrowser::walk_totals() const {
    return {count, encrypted_count, ratio_sum, total_original, total_packed, wide_totals, damaged_at, headers_encrypted};
}

// Joins the totals of two parts as if one walk had passed over both: sums are added, flags are
// combined with "or". An entry that lies in both parts would be counted twice.
void ArcBrowser::add_walk_totals(const WalkTotals& later) {
    // The count wraps round as the walk's own does.
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(later.count));
    encrypted_count += later.encrypted_count;
    ratio_sum += later.ratio_sum;
    total_original += later.total_original;
    total_packed += later.total_packed;
    wide_totals = wide_totals || later.wide_totals;
    note_damage(later.damaged_at);
    headers_encrypted = headers_encrypted || later.headers_encrypted;
}

// Moves the place alone. Totals and the guess of the code page run on, unlike in walk_from().
void ArcBrowser::go_on_from(WalkPlace place) {
    if (from_central)
        central.go_to(place.offset, place.records_left);
    else
        next_offset = place.offset;
}

namespace {
// The kinds that walks_in_blocks(), by kind.
const Stepper kind_steppers[kind_zoo + 1] = {step_pak, nullptr, step_lzh, step_arj, step_hyp, step_zoo};
}  // namespace

// The steps of next_header() that find where the next header starts.
Step ArcBrowser::step_header() {
    if (next_offset >= arc_size) return Step::End;
    // The header read where it lies in the window, not copied: the walk
    // that finds the places reads every one.
    // Bytes past it are read without moving the window (see HeaderView).
    const uint8_t* in_window = in.window_at(next_offset, header_size);
    // With no whole header in the window, the copy is used, and read_count tells the stepper how
    // much of it is real.
    if (!in_window) read_header(next_offset);
    HeaderView view{in_window ? in_window : header, in_window ? header_size : read_count, next_offset,
                    arc_size - next_offset, in, zip_directory, variant, in_window != nullptr};
    uint64_t advance = 0;
    // The table has no function for a zip and ends at zoo, so this may run only for kinds that
    // walks_in_blocks() accepts without a central directory.
    Step step = kind_steppers[kind](view, advance);
    // At the end the offset stays on the header that ended the walk. An advance may lead past the
    // file: 1000 + 5000 in a file of 4000 bytes is caught by the first test of the next call.
    if (step != Step::End) next_offset += advance;
    return step;
}

// Passes one entry without filling the current one, adding to the totals or noting damage. False
// means that no entry was left.
bool ArcBrowser::skip_entry() {
    if (from_central) return central.skip(in);
    for (;;) {
        Step step = step_header();
        if (step != Step::Skip) return step == Step::Report;
    }
}

void ArcBrowser::use_local_headers() {
    local_headers_only = true;
    detect();
}

// The order counts: item_report() writes item_name, so the name is copied first, and
// add_to_totals() adds the ratio that report() has just worked out.
int ArcBrowser::next(std::string& line) {
    if (!decode_next()) return 0;
    take_item_name();
    report(line);
    add_to_totals();
    return 1;
}

// As next(), but without a line and without the copy of the name: item_name keeps its older value,
// so put_item() or append_item() is the way to write this entry.
int ArcBrowser::next_entry() {
    if (!decode_next()) return 0;
    take_ratio();
    add_to_totals();
    return 1;
}

// The range test guards the table of decoders, which is indexed by kind. A true result means the
// current entry's fields are filled, except for the ratio.
bool ArcBrowser::decode_next() {
    if (kind < 0 || kind >= kind_count) return false;
    if (listing) {
        if (!early_entries) finish_reading();
        return next_listed();
    }
    if (stream) return next_stream_entry();
    return from_central ? next_central_record() : next_header();
}

void ArcBrowser::take_item_name() { item_name.assign(name_at, static_cast<int32_t>(name_length)); }

void ArcBrowser::add_to_totals() {
    total_original += original;
    total_packed += packed;
    wide_totals = wide_totals || wide;
    ratio_sum += ratio;
    // Added as unsigned because overflow of a signed integer is undefined; after 2147483647 the
    // count goes on at -2147483648.
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1);
    if (entry_marks & entry_encrypted) ++encrypted_count;
}

void ArcBrowser::take_ratio() {
    // A listed_ratio from an earlier listing may still be there, hence the test of listing. A
    // negative value means the entry has no ratio of its block and the sizes decide.
    if (listing && listed_ratio >= 0) {
        ratio = static_cast<uint32_t>(listed_ratio);
        return;
    }
    if (!packed_known) {
        ratio = 0;
        return;
    }
    // The last result is kept, so a run of entries with equal sizes is divided once. wide belongs
    // to the key because the same sizes can give another ratio from a 32-bit field.
    if (original != ratio_original || packed != ratio_packed || wide != ratio_wide) {
        ratio_original = original;
        ratio_packed = packed;
        ratio_wide = wide;
        // A 32-bit field's size is taken as signed, as it always has been.
        // Sizes below 2^31 give the same figure from either kind of field,
        // so that a rewritten archive lists as before.
        constexpr uint64_t signed_range = uint64_t{1} << 31;
        // 3000000000 bytes from a 64-bit field take the exact path; the same value from a 32-bit
        // field becomes -1294967296 in entry_ratio().
        bool exact = wide && (original >= signed_range || packed >= signed_range);
        last_ratio = exact ? wide_entry_ratio(original, packed)
                           : entry_ratio(static_cast<int32_t>(original), static_cast<int32_t>(packed));
    }
    ratio = last_ratio;
}

void ArcBrowser::report(std::string& line) {
    take_ratio();
    item_report(line);
}

// Runs one decoder call per header until an entry is found or the walk ends. Damage is noted but
// does not by itself stop the walk: an entry whose data are cut is still listed, and the next call
// finds the offset past the end.
bool ArcBrowser::next_header() {
    for (;;) {
        if (next_offset >= arc_size) {
            // Kinds with an end mark should not run out of bytes before it, so for them the end of
            // the file counts as damage.
            if (!may_end_at_file_end(kind)) note_damage(next_offset);
            return false;
        }
        read_header(next_offset);
        HeaderView view{header, read_count, next_offset, arc_size - next_offset, in, zip_directory, variant};
        Decoded d = kind_decoders[kind](view);
        if (d.step == Step::End) {
            headers_encrypted = d.headers_encrypted;
            if (d.damaged || !end_mark_whole(kind, header, read_count)) {
                note_damage(next_offset);
            } else if (kind == kind_zip && std::memcmp(header, "PK\1\2", 4) == 0) {
                // The walk ends at the central directory: it must reach its end record.
                uint64_t broken = zip_directory_break(in, next_offset);
                if (broken != zip_whole) note_damage(broken);
            }
            return false;
        }
        if (!header_mark_present(kind, header)) note_damage(next_offset);
        // Offsets and advances stay far below 2^63: the sum does not wrap.
        uint64_t reached = next_offset + d.advance;
        // The damage is put at the header of the entry, not at the end of the file: a header at
        // 1000 whose data would reach 6000 in a file of 4000 bytes is noted at 1000.
        if (reached > arc_size) note_damage(next_offset);
        if (d.step == Step::Skip) {
            next_offset = reached;
            continue;
        }
        entry_position = next_offset;
        entry_utf8 = d.utf8_name;
        entry_unicode_path = {};
        entry_made_by = made_by_unknown;
        entry_marks = static_cast<uint8_t>((d.folder ? entry_folder : 0) | (d.link ? entry_link : 0) |
                                           (d.encrypted ? entry_encrypted : 0));
        if (d.text_name.empty()) {
            take_name(d.directory, d.name);
        } else {
            name_text = std::move(d.text_name);
            name_at = name_text.data();
            name_length = name_text.size();
        }
        // A rar folder is listed as "name/", as the folders of the other kinds are.
        if (kind == kind_rar && d.folder && (name_length == 0 || name_at[name_length - 1] != '/')) {
            // A name still lying in the header buffer is copied before the slash is added. After
            // each change of name_text the pointer is taken again, as the string may have moved.
            if (name_at != name_text.data()) name_text.assign(name_at, name_length);
            name_text += '/';
            name_at = name_text.data();
            name_length = name_text.size();
        }
        feed_guess(d.system);
        original = d.original;
        packed = d.packed;
        wide = d.wide;
        if (d.unix_time) {
            take_unix_time(d.stamp);
        } else {
            take_stamp(d.stamp, d.date_first);
        }
        // Moved only now: append_field() reads the tail of a long name relative to next_offset,
        // which until here must be the start of this header.
        next_offset = reached;
        return true;
    }
}

namespace {
NameSystem zip_name_system(uint8_t made_by) {
    return made_by == 3 || made_by == 19                     ? NameSystem::Unix
           : made_by == 0 || made_by == 11 || made_by == 14 ? NameSystem::Dos
                                                             : NameSystem::Unknown;
}
}  // namespace

bool ArcBrowser::next_central_record() {
    CentralEntry entry;
    if (!central.next(in, entry)) return false;
    take_central_record(entry);
    // The guess is fed here and not in take_central_record(), because read_again() uses that too
    // and must not count a name a second time.
    feed_guess(zip_name_system(entry.made_by));
    return true;
}

// Reads up to that many names for the guess and returns how many there were. Both ways move the
// walk forward, so listing the same entries needs a new start.
uint64_t ArcBrowser::guess_over(uint64_t most) {
    uint64_t n = 0;
    if (!from_central || !guess_names || !walking) {
        while (n < most && next_entry()) ++n;
        return n;
    }
    // As feed_guess takes each name; which '\\' separates folders is left
    // to the walk that lists them.
    uint8_t made_by = 0;
    n = central.guess_names(in, most, names_guess, made_by);
    // The origin is set with the first batch only. The count is moved on below, so a second call
    // does not set it again.
    if (count == 0 && n > 0) names_guess.set_origin(false, zip_name_system(made_by));
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + static_cast<uint32_t>(n));
    return n;
}

void ArcBrowser::feed_guess(NameSystem system) {
    if (!guess_names || !walking) return;
    if (count == 0) names_guess.set_origin(kind == kind_lzh, system);
    std::string_view name = stored_name();
    // A name that take_backslash_folders() has already added, in its stored form, is not added
    // twice. Names known to be UTF-8 say nothing about the code page and are left out.
    size_t high = !entry_utf8 && !name_guessed ? names_guess.add(name) : first_high_byte(name);
    name_guessed = false;
    if (high != std::string_view::npos) keep_separator_page(name, high);
}

void ArcBrowser::keep_separator_page(std::string_view name, size_t first_high) {
    // Only a '\\' after a byte above 0x7F depends on the code page.
    if (separator_page || !walking || first_high == std::string_view::npos) return;
    // In the bytes 61 83 5C 62 the first high byte is at 1, so the search starts at 2 and finds
    // the '\\' there with 0x83 before it. That fixes the page, and the test above keeps it for
    // later names.
    for (size_t i = name.find('\\', first_high + 1); i != std::string_view::npos; i = name.find('\\', i + 1))
        if (static_cast<unsigned char>(name[i - 1]) >= 0x80) {
            separator_page = names_code_page();
            return;
        }
}

std::string ArcBrowser::shown_name(std::string_view stored) const {
    if (!entry_unicode_path.empty()) return std::string(entry_unicode_path);
    return name_as_utf8(stored, code_page_of(stored));
}

CodePage ArcBrowser::code_page_of(std::string_view stored) const {
    // Unless a code page was asked for, a name that is valid UTF-8 reads as
    // UTF-8 among names of another code page.
    return entry_utf8 || (!names_asked && valid_utf8(stored)) ? CodePage::Utf8 : names_code_page();
}

bool ArcBrowser::next_listed() {
    if (listing_cursor >= listed.size()) return false;
    take_listed(listing_cursor++);
    // A cabinet's names in a code page of DOS or Windows.
    if (!entry_utf8) feed_guess(NameSystem::Dos);
    return true;
}

void ArcBrowser::take_listed(size_t index) {
    const DirectoryEntry& e = listed.entry(index);
    // The base plus the index; read_again() subtracts it to find the entry. It accepts only
    // indexes below listing_cursor, that is, entries the walk has already given.
    entry_position = listed_position_base + index;
    std::string_view name = listed.name(e);
    name_at = name.data();
    name_length = name.size();
    original = e.original;
    packed = e.packed;
    wide = true;
    entry_utf8 = true;
    entry_unicode_path = {};
    entry_marks = static_cast<uint8_t>((e.folder ? entry_folder : 0) | (e.link ? entry_link : 0) |
                                       (e.encrypted ? entry_encrypted : 0));
    entry_backslash_folders = false;
    if (e.oem_name) {
        entry_utf8 = false;
        // Copied because the backslashes may be rewritten, which must not change the directory
        // itself.
        name_text.assign(name);
        take_backslash_folders();
        name_at = name_text.data();
        name_length = name_text.size();
    }
    listed_ratio = e.block == DirectoryEntry::no_block ? -1 : static_cast<int64_t>(e.block_ratio);
    if (e.dos_time) {
        take_stamp(static_cast<uint32_t>(e.mtime), false);
    } else if (e.has_time) {
        take_unix_time(e.mtime);
    } else {
        day = month = hour = minute = 0;
        year = 0;
    }
}

void ArcBrowser::take_central_record(const CentralEntry& entry) {
    entry_position = entry.position;
    name_at = reinterpret_cast<const char*>(entry.name);
    name_length = entry.name_length;
    original = entry.sizes.original;
    packed = entry.sizes.packed;
    wide = entry.sizes.wide;
    take_stamp(entry.stamp, false);
    // An entry with a Unicode path is shown by that path, so marking it as UTF-8 keeps its stored
    // bytes out of the guess.
    entry_utf8 = entry.utf8_name || !entry.unicode_path.empty();
    entry_unicode_path = entry.unicode_path;
    entry_made_by = entry.made_by;
    entry_made_version = entry.made_version;
    // No folder mark is set here; reached_entry() derives it from a name that ends in '/'.
    entry_marks = static_cast<uint8_t>((entry.link ? entry_link : 0) | (entry.encrypted ? entry_encrypted : 0));
}

bool ArcBrowser::next_stream_entry() {
    StoredEntry entry;
    uint64_t position = 0;
    bool read = stream->next(entry, position);
    // Looked at before the result of the read, since a stream can break off without giving another
    // entry. The first damage is kept, and damage_in_stream goes with its position.
    if (stream->damaged_at != not_damaged && damaged_at == not_damaged) {
        damaged_at = stream->damaged_at;
        damage_in_stream = stream->damage_in_stream;
    }
    if (!read) return false;
    entry_position = position;
    take_stored_entry(entry);
    feed_guess(NameSystem::Unix);
    return true;
}

void ArcBrowser::take_stored_entry(const StoredEntry& entry) {
    name_at = entry.name.data();
    name_length = entry.name.size();
    original = entry.original;
    packed = entry.packed;
    packed_known = entry.packed_known;
    wide = true;
    entry_utf8 = entry.utf8;
    entry_unicode_path = {};
    entry_backslash_folders = false;
    take_unix_time(entry.mtime);
    entry_marks = static_cast<uint8_t>((entry.folder ? entry_folder : 0) | (entry.symlink ? entry_link : 0) |
                                       (entry.cut ? entry_damaged : 0));
}

bool ArcBrowser::in_compressed_stream() const {
    // Some kinds name their compression themselves; for the others, such as a cpio, the stream has
    // to be asked.
    return compressed_archive(kind) || (stream && stream->compression() != Compression::None);
}

uint64_t ArcBrowser::cut_position() const { return stream ? stream->cut_position : damaged_at; }

std::string ArcBrowser::hard_link_target(const std::string& name) const {
    return stream ? stream->hard_link_target(name) : std::string();
}

// Only the decoding runs: nothing is added to the totals, and the walk's
// place is put back.
bool ArcBrowser::read_again(uint64_t position) {
    const ReadingPlace place = reading_place();
    bool read = false;
    if (stream) {
        StoredEntry kept;
        // The stream looks the entry up by its position, so there is no place to put back on this
        // path.
        if (!stream->entry_at(position, kept)) return false;
        take_stored_entry(kept);
        take_ratio();
        return true;
    }
    if (listing) {
        // The lower bound is tested first so that the unsigned subtraction cannot wrap. With the
        // cursor at 3, indexes 0 to 2 can be read again.
        read = position >= listed_position_base && position - listed_position_base < listing_cursor;
        if (read) take_listed(static_cast<size_t>(position - listed_position_base));
    } else if (from_central) {
        CentralEntry entry;
        if (central.read_at(in, position, entry)) {
            take_central_record(entry);
            read = true;
        }
    } else if (position < arc_size) {
        next_offset = position;
        walking = false;
        // From a position that is not an entry's, the decoder may skip ahead to a later one, so
        // the entry found must start exactly there. With walking off, the guess and the
        // separator's page stay as the walk left them.
        read = decode_next() && entry_position == position;
        walking = true;
    }
    return_to(place);
    // The ratio comes last because it is worked out from the fields of the entry just read, not
    // from the walk's place.
    if (read) take_ratio();
    return read;
}

int ArcBrowser::decode_at(uint64_t position, std::string& line) {
    if (!read_again(position)) return 0;
    take_item_name();
    item_report(line);
    return 1;
}

Entry ArcBrowser::reached_entry() const {
    std::string_view stored = stored_name();
    Entry e{entry_position, original, packed, ratio, day, month, year, hour, minute, std::string(stored),
            code_page_of(stored), entry_marks};
    if (!stored.empty() && stored.back() == '/') e.flags |= entry_folder;
    if (!packed_known) e.flags |= entry_no_packed;
    return e;
}

bool ArcBrowser::entry_at(uint64_t position, Entry& entry) {
    if (!read_again(position)) return false;
    entry = reached_entry();
    // A stream's entry is read again without setting entry_position, so the position asked for is
    // written here.
    entry.position = position;
    return true;
}

// The view is good until the next decoding; on failure it is empty.
bool ArcBrowser::stored_name_at(uint64_t position, std::string_view& name) {
    name = {};
    if (!read_again(position)) return false;
    name = stored_name();
    return true;
}

// The name is taken whole: what lies past the header buffer is read with one
// more positioned read.  A zero byte always ends it.
void ArcBrowser::take_name(const NameField& directory, const NameField& name) {
    entry_backslash_folders = false;
    if (directory.length == 0) {
        uint64_t end = uint64_t{name.offset} + name.length;
        uint64_t in_header = std::min<uint64_t>(end, header_size);
        uint64_t begin = std::min<uint64_t>(name.offset, header_size);
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(header + begin, 0, in_header - begin));
        uint64_t stop = zero ? static_cast<uint64_t>(zero - header) : in_header;
        bool separated = name.separator != 0 && std::memchr(header + begin, name.separator, stop - begin);
        // The name can stay in the header buffer if no separator needs changing and nothing of it
        // is left to read: a zero ended it, it fits in the buffer, or the file ended first. At
        // offset 30 with length 12 and a zero at 40, it is the ten bytes from 30.
        if (!separated && (stop < in_header || end <= header_size || read_count < header_size)) {
            name_at = reinterpret_cast<const char*>(header) + begin;
            name_length = static_cast<size_t>(stop - begin);
            return;
        }
    }
    name_text.clear();
    if (directory.length > 0) {
        append_field(name_text, directory);
        // An empty folder field gets no slash, which would turn the name into an absolute path.
        if (!name_text.empty() && name_text.back() != '/') name_text += '/';
    }
    append_field(name_text, name);
    if (name.separator == '\\') take_backslash_folders();
    name_at = name_text.data();
    name_length = name_text.size();
}

void ArcBrowser::take_backslash_folders() {
    if (!split_backslashes) {
        entry_backslash_folders = true;
        return;
    }
    // A '\\' that ends a double-byte character is not a separator: which
    // it is depends on the code page, so the walk's guess sees the name as stored.
    size_t high;
    if (guess_names && walking && !entry_utf8) {
        high = names_guess.add(name_text);
        name_guessed = true;
    } else {
        high = first_high_byte(name_text);
    }
    // Must come before the next line: it looks for '\\' in the stored name, and the rewriting
    // removes them.
    keep_separator_page(name_text, high);
    backslashes_to_slashes(name_text, 0, folder_page());
}

void ArcBrowser::append_field(std::string& text, const NameField& field) {
    uint64_t begin = field.offset, end = begin + field.length;
    size_t first = text.size();
    uint64_t in_header = std::min<uint64_t>(end, header_size);
    uint64_t stop = in_header;
    if (begin < in_header) {
        const void* zero = std::memchr(header + begin, 0, static_cast<size_t>(in_header - begin));
        if (zero) stop = static_cast<uint64_t>(static_cast<const uint8_t*>(zero) - header);
        text.append(reinterpret_cast<const char*>(header) + begin, static_cast<size_t>(stop - begin));
    }
    uint64_t from = std::max<uint64_t>(begin, header_size);
    // The tail is read only if no zero ended the name and the header was read in full. If
    // header_size were 512, a field from 100 to 700 would give 412 bytes from the buffer and 188
    // from the file.
    if (stop >= in_header && from < end && read_count == header_size) {
        std::vector<uint8_t> rest(static_cast<size_t>(end - from));
        int32_t got = in.read_at(next_offset + from, rest.data(), static_cast<int32_t>(rest.size()));
        const void* zero = std::memchr(rest.data(), 0, static_cast<size_t>(got));
        size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - rest.data())
                        : static_cast<size_t>(got);
        text.append(reinterpret_cast<const char*>(rest.data()), n);
    }
    // Only the text added by this call is changed. A '\\' is left alone because whether it
    // separates folders depends on the code page, which take_backslash_folders() deals with.
    if (field.separator != 0 && field.separator != '\\') std::replace(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(),
                                           static_cast<char>(field.separator), '/');
}

// Unpacks a DOS date and time, with years counted from 1980 and seconds in steps of two.
// 0x28226BCA is 2 January 2000, 13:30:20; with date_first the halves are swapped, as 0x6BCA2822.
// The values are not checked, so a month can be anything from 0 to 15.
void ArcBrowser::take_stamp(uint32_t v, bool date_first) {
    zone_known = false;
    second = ((date_first ? v >> 16 : v) & 31) * 2;
    if (date_first) {
        day = v & 31;
        month = (v >> 5) & 15;
        year = static_cast<int32_t>((v >> 9) & 127);
        hour = (v >> 27) & 31;
        minute = (v >> 21) & 63;
    } else {
        day = (v >> 16) & 31;
        month = (v >> 21) & 15;
        year = static_cast<int32_t>((v >> 25) & 127);
        hour = (v >> 11) & 31;
        minute = (v >> 5) & 63;
    }
}

// A Unix time in local time, as the archivers list it; a year before 1980
// is kept as it is, so that it shows as its calendar year.
void ArcBrowser::take_unix_time(int64_t seconds) {
    // The last conversion is kept for runs of entries with the same time. Month 0 marks it as
    // empty, since a converted date has a month from 1 to 12; detect() empties it that way.
    if (seconds != last_unix_time || last_local_time.month == 0) {
        last_unix_time = seconds;
        time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        if (localtime_r(&t, &local)) {
            // tm_year counts from 1900 and year from 1980: 2024 arrives as 124 and becomes 44, and
            // 1975 becomes -5.
            last_local_time = {static_cast<uint32_t>(local.tm_mday), static_cast<uint32_t>(local.tm_mon + 1),
                               local.tm_year + 1900 - 1980, static_cast<uint32_t>(local.tm_hour),
                               static_cast<uint32_t>(local.tm_min), static_cast<uint32_t>(local.tm_sec),
                               static_cast<int32_t>(local.tm_gmtoff / 60)};
        } else {
            // A time that cannot be converted is shown as midnight on 1 January 1980.
            last_local_time = {1, 1, 0, 0, 0, 0, 0};
        }
    }
    day = last_local_time.day;
    month = last_local_time.month;
    year = last_local_time.year;
    hour = last_local_time.hour;
    minute = last_local_time.minute;
    second = last_local_time.second;
    zone_known = true;
    zone_minutes = last_local_time.zone_minutes;
}

uint32_t ArcBrowser::average_ratio() const {
    // The members of a compressed stream: the archive against all they hold.
    if (in_compressed_stream()) return total_original == 0 ? 0 : wide_entry_ratio(total_original, total_packed);
    // The plain mean of the entries' ratios, whatever their sizes: 20 and 60 give 40. An archive
    // without entries gives 0 instead of a division by zero.
    return count == 0 ? 0 : ratio_sum / static_cast<uint32_t>(count);
}

namespace {
const char* compression_words(Compression c) {
    switch (c) {
    case Compression::Gzip: return ", gzip";
    case Compression::Bzip2: return ", bzip2";
    case Compression::Xz: return ", xz";
    case Compression::Zstd: return ", zstd";
    case Compression::None: break;
    }
    return "";
}
}  // namespace

std::string& ArcBrowser::top_report(std::string& buf) {
    buf.assign(kind_name(kind));
    if (self_extracting) buf += ", self-extracting";
    // A cpio's kind does not name its compression.
    if (stream && !compressed_archive(kind) && in_compressed_stream()) buf += compression_words(stream->compression());
    buf += ": ";
    buf.append(arc_name.c_str(), static_cast<size_t>(arc_name.length()));
    return buf;
}

std::string& ArcBrowser::item_report(std::string& buf) {
    buf.clear();
    append_comma_entry(buf, original, packed, ratio, day, month, year, hour, minute, packed_known);
    buf.append(item_name.c_str(), static_cast<size_t>(item_name.length()));
    return buf;
}

// Writes the current entry to memory of at least item_room() bytes and returns the end of what was
// written, with no zero after it. It takes the name from name_at, so it must run before the next
// decoding.
char* ArcBrowser::put_item(char* out) const {
    char* p = figures.put(out, original, packed, ratio, day, month, year, hour, minute, packed_known);
    if (name_length > 0) std::memcpy(p, name_at, name_length);
    return p + name_length;
}

size_t ArcBrowser::item_room() const { return longest_entry_part + name_length; }

void ArcBrowser::append_item(std::string& out) const {
    append_comma_entry(out, original, packed, ratio, day, month, year, hour, minute, packed_known);
    out.append(name_at, name_length);
}

// Describes the entries walked so far, so it gives the whole archive only after next() or
// next_entry() has returned 0.
std::string& ArcBrowser::bottom_report(std::string& buf) {
    buf.clear();
    append_comma_totals(buf, shown_total(total_original), shown_total(total_packed), average_ratio(),
                        static_cast<uint32_t>(count), file_word());
    return buf;
}
