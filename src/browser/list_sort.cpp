#include "browser/list_sort.h"

#include <algorithm>
#include <array>
#include <bit>

#include "browser/find.h"

namespace {
constexpr char separator_septet = 1;
constexpr uint8_t wide_septet = 0x7F;  // a character past ASCII: three septets of its code follow

void append_character(std::string& key, char32_t c) {
    if (c == '/') {
        key += separator_septet;
    } else if (c >= 2 && c < wide_septet) {
        key += static_cast<char>(c);
    } else if (c < 2) {
        key += static_cast<char>(2);
    } else {
        key += static_cast<char>(wide_septet);
        key += static_cast<char>((c >> 14) & 0x7F);
        key += static_cast<char>((c >> 7) & 0x7F);
        key += static_cast<char>(c & 0x7F);
    }
}

// Most names are printable ASCII: their septets are their bytes, folded,
// written at once.  False, and the key as it was, for any other text.
bool append_ascii(std::string& key, std::string_view text) {
    bool outside = false;
    for (char c : text) outside |= static_cast<uint8_t>(c - 0x20) >= 0x5F;
    if (outside) return false;
    size_t at = key.size();
    key.resize(at + text.size());
    char* septets = key.data() + at;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        septets[i] = c == '/' ? separator_septet : static_cast<uint8_t>(c - 'A') < 26 ? static_cast<char>(c + 32) : c;
    }
    return true;
}

// After the last dot of the last part; a folder's own name ends in a slash,
// which is not its last part.
template <typename View>
View extension_of(View name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    size_t part = name.find_last_of('/');
    part = part == View::npos ? 0 : part + 1;
    size_t dot = name.find_last_of('.');
    return dot != View::npos && dot >= part ? name.substr(dot + 1) : View();
}

void append_characters(std::string& key, std::u32string_view text) {
    for (char32_t c : text) append_character(key, c);
}

// What the sort held, given back: `held = {}` would keep a vector's room
// until the next sort.
template <typename Held>
void release(Held& held) {
    held = Held();
}

// Sorting a part this small takes well under a slice.
constexpr size_t whole_at_once = 1 << 15;
// The keyboard is looked at after this many entries keyed, or places split.
constexpr size_t keys_between_looks = 256;
constexpr size_t places_between_looks = 4096;
// Keys of fields: the bits of a field's number in a first pass's values, and
// the most that the fields met may take.
constexpr int field_number_bits = 12;
constexpr size_t most_fields = size_t{1} << field_number_bits;
constexpr size_t most_field_bytes = size_t{1} << 20;
}  // namespace

const char* sort_key_name(SortKey key) {
    switch (key) {
    case SortKey::Archive: return "archive order";
    case SortKey::Name: return "name";
    case SortKey::Extension: return "extension";
    case SortKey::Time: return "date";
    case SortKey::Size: return "size";
    case SortKey::Ratio: return "ratio";
    }
    return "";
}

void append_name_key(std::string& key, std::string_view shown) {
    if (!append_ascii(key, shown)) append_characters(key, shown_folded(shown));
}

void append_extension_key(std::string& key, std::string_view shown) {
    size_t start = key.size();
    if (append_ascii(key, extension_of(shown))) {
        key += '\0';
        if (append_ascii(key, shown)) return;
        key.resize(start);
    }
    std::u32string text = shown_folded(shown);
    append_characters(key, extension_of(std::u32string_view(text)));
    key += '\0';
    append_characters(key, text);
}

// The count of septets first, so that a longer number sorts after a shorter one.
void append_number_key(std::string& key, uint64_t value) {
    int septets = (std::bit_width(value) + 6) / 7;
    key += static_cast<char>(septets);
    for (int i = septets - 1; i >= 0; --i) key += static_cast<char>((value >> (7 * i)) & 0x7F);
}

void ListSort::Packed::assign(size_t count, int number_bits) {
    bits = number_bits;
    mask = (uint64_t{1} << bits) - 1;
    words.assign((count * static_cast<size_t>(bits) + 63) / 64, 0);
}

uint32_t ListSort::Packed::get(size_t at) const {
    size_t bit = at * static_cast<size_t>(bits);
    auto shift = static_cast<int>(bit % 64);
    uint64_t number = words[bit / 64] >> shift;
    if (shift + bits > 64) number |= words[bit / 64 + 1] << (64 - shift);
    return static_cast<uint32_t>(number & mask);
}

void ListSort::Packed::set(size_t at, uint32_t number) {
    size_t bit = at * static_cast<size_t>(bits);
    auto shift = static_cast<int>(bit % 64);
    uint64_t& word = words[bit / 64];
    word = (word & ~(mask << shift)) | uint64_t{number} << shift;
    if (shift + bits > 64) {
        uint64_t& next = words[bit / 64 + 1];
        next = (next & ~(mask >> (64 - shift))) | uint64_t{number} >> (64 - shift);
    }
}

void ListSort::start(size_t n, bool fields_first) {
    stop();
    count = n;
    index_bits = std::max(1, static_cast<int>(std::bit_width(n > 0 ? n - 1 : 0)));
    index_mask = (uint64_t{1} << index_bits) - 1;
    symbol_bits = 7;
    per_pass = static_cast<size_t>((64 - index_bits) / symbol_bits);
    by_fields = fields_first;
    if (by_fields) {
        // A field's number takes the bits above the septets.
        per_pass = static_cast<size_t>((64 - index_bits - field_number_bits) / symbol_bits);
        field_shift = static_cast<int>(per_pass) * symbol_bits;
    }
    for (size_t v = 0; v < rank.size(); ++v) rank[v] = static_cast<uint8_t>(v);
    seen.fill(false);
    values.assign(count, 0);
    longer.assign(count, true);
    if (count > 1) {
        tied.assign((count + 63) / 64, ~uint64_t{0});
        groups.push_back(Group{0, 0});
    }
    phase = Phase::Keys;
}

void ListSort::stop() {
    phase = Phase::Idle;
    pass = cursor = 0;
    // The values and places keep their room for the next sort: 21 MB at
    // 2,000,000 entries made anew take a few dozen milliseconds of the
    // kernel's zeroing in one slice.
    values.clear();
    place_of.clear();
    release(longer);
    release(tied);
    release(groups);
    release(next_groups);
    last_group = run_group = SIZE_MAX;
    split_end = 0;
    release(pending);
    by_fields = false;
    release(fields);
    release(field_numbers);
    release(field_septets);
    field_bytes = 0;
    last_field = 0;
}

void ListSort::take(std::vector<uint32_t>& order) {
    order.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) order[i] = static_cast<uint32_t>(entry_of(values[i]));
    stop();
}

bool ListSort::work(const KeyOf& key_of, Clock::time_point until) {
    while (running()) {
        if (phase == Phase::Keys) {
            if (!key_entries(key_of, until)) return false;
            if (by_fields && pass == 0) rank_fields();
            phase = Phase::Sort;
            cursor = 0;
        } else if (phase == Phase::Sort) {
            if (!sort_step()) {
                phase = Phase::Split;
                cursor = 0;
            }
        } else {
            // From the second pass on an entry's key is written to its place.
            if (place_of.empty()) place_of.assign(count, index_bits);
            size_t places = 0;
            while (cursor < groups.size())
                if (!split_group(places, until)) return false;
            groups.swap(next_groups);
            next_groups.clear();
            last_group = run_group = SIZE_MAX;

            if (groups.empty()) {
                phase = Phase::Done;
                place_of.clear();
                release(longer);
                release(tied);
                break;
            }
            // The septets the keys hold, numbered in their order: fewer bits
            // a septet, more septets a pass.
            if (pass == 0) {
                uint8_t next = 0;
                for (size_t v = 1; v < rank.size(); ++v) rank[v] = seen[v] ? ++next : 0;
                symbol_bits = std::max(1, static_cast<int>(std::bit_width(next)));
                per_pass = static_cast<size_t>((64 - index_bits) / symbol_bits);
            }
            ++pass;
            cursor = 0;
            phase = Phase::Keys;
        }
        if (Clock::now() >= until) break;
    }
    return done();
}

// Only the entries still tied, whose keys go on, are keyed again.
bool ListSort::key_entries(const KeyOf& key_of, Clock::time_point until) {
    size_t keyed = 0;
    for (; cursor < count; ++cursor) {
        auto entry = static_cast<uint32_t>(cursor);
        if (!longer[entry]) continue;
        key.clear();
        key_of(entry, key);
        size_t place = pass == 0 ? cursor : place_of.get(entry);
        size_t index = 0;
        // Neighbours in archive order mostly lie in one group, or in the
        // next one (as the names of an archive listed twice over do).
        // A place keyed lies in a group: the last one beginning at or before it.
        auto holds = [&](size_t g) {
            return g < groups.size() && place >= groups[g].begin && (g + 1 == groups.size() || place < groups[g + 1].begin);
        };
        if (pass > 0 && holds(last_group)) {
            index = last_group;
        } else if (pass > 0 && last_group != SIZE_MAX && holds(last_group + 1)) {
            index = last_group + 1;
        } else if (pass > 0) {
            auto after = std::upper_bound(groups.begin(), groups.end(), place,
                                          [](size_t p, const Group& g) { return p < g.begin; });
            index = static_cast<size_t>(after - groups.begin()) - 1;
        }
        size_t from = groups.empty() ? 0 : groups[index].from;
        uint64_t field = 0;
        if (by_fields && pass == 0 && !number_field(from, field)) {
            sort_whole_keys();
            return false;
        }
        uint64_t chunk = field;
        for (size_t i = 0; i < per_pass; ++i) {
            size_t at = from + i;
            uint8_t septet = at < key.size() ? static_cast<uint8_t>(key[at]) & 0x7F : 0;
            if (pass == 0) seen[septet] = true;
            chunk = chunk << symbol_bits | rank[septet];
        }
        if (pass == 0)
            for (size_t at = from + per_pass; at < key.size(); ++at) seen[static_cast<uint8_t>(key[at]) & 0x7F] = true;
        longer[entry] = key.size() > from + per_pass;
        values[place] = chunk << index_bits | entry;
        if (!groups.empty()) note_shared(index, place);
        if (++keyed % keys_between_looks == 0 && Clock::now() >= until) {
            ++cursor;
            return false;
        }
    }
    return true;
}

bool ListSort::number_field(size_t& rest, uint64_t& number) {
    size_t end = std::min(key.find('\0'), key.size());
    std::string_view field(key.data(), end);
    rest = end + 1;
    // Neighbours in archive order mostly share their field.
    if (last_field < fields.size() && fields[last_field] == field) {
        number = last_field;
        return true;
    }
    auto [at, added] = field_numbers.try_emplace(std::string(field), static_cast<uint32_t>(fields.size()));
    if (added) {
        field_bytes += field.size();
        if (fields.size() == most_fields || field_bytes > most_field_bytes) return false;
        fields.emplace_back(field);
        field_septets.push_back(static_cast<uint32_t>(rest));
    }
    last_field = at->second;
    number = last_field;
    return true;
}

void ListSort::rank_fields() {
    std::vector<uint32_t> by_order(fields.size());
    for (uint32_t f = 0; f < by_order.size(); ++f) by_order[f] = f;
    std::sort(by_order.begin(), by_order.end(), [this](uint32_t a, uint32_t b) { return fields[a] < fields[b]; });
    std::vector<uint32_t> rank_of(fields.size()), septets(fields.size());
    for (uint32_t r = 0; r < by_order.size(); ++r) {
        rank_of[by_order[r]] = r;
        septets[r] = field_septets[by_order[r]];
    }
    field_septets.swap(septets);
    release(fields);
    release(field_numbers);
    if (std::is_sorted(by_order.begin(), by_order.end())) return;
    uint64_t low = (uint64_t{1} << (field_shift + index_bits)) - 1;
    for (uint64_t& value : values)
        value = uint64_t{rank_of[value >> (field_shift + index_bits)]} << (field_shift + index_bits) | (value & low);
}

// Too many fields to number: the keys are sorted whole, from the start.
void ListSort::sort_whole_keys() { start(count); }

// A group ends where its places stop being tied, or where the next begins.
uint32_t ListSort::end_of(size_t group) const {
    auto limit = group + 1 < groups.size() ? groups[group + 1].begin : static_cast<uint32_t>(count);
    size_t end = groups[group].begin + 1;
    while (end < limit) {
        uint64_t untied = ~tied[end / 64] >> (end % 64);
        if (untied != 0) return static_cast<uint32_t>(std::min<size_t>(limit, end + std::countr_zero(untied)));
        end = (end / 64 + 1) * 64;
    }
    return limit;
}

// The start that the keys of a group share, where the walk keys all of its
// places one after another: then its entries' keys go on together past this
// pass, and the next pass begins where they part (the group's `from` is not
// read again this pass, so it takes that place).  A group whose places the
// walk meets apart goes on as its sort splits it.
void ListSort::note_shared(size_t group, size_t place) {
    Group& tied_group = groups[group];
    if (place == tied_group.begin) {
        run_group = group;
        run_shared = key.size();
    } else if (run_group == group && place == run_next) {
        // All of the group share its first `from` septets already.
        size_t from = std::min<size_t>(tied_group.from, std::min(key.size(), last_key.size()));
        size_t upto = std::min(run_shared, std::min(key.size(), last_key.size()));
        auto differ = std::mismatch(key.begin() + from, key.begin() + std::max(from, upto), last_key.begin() + from);
        run_shared = static_cast<size_t>(differ.first - key.begin());
    } else {
        run_group = SIZE_MAX;
    }
    run_next = place + 1;
    bool last = run_next == count || (tied[run_next / 64] >> (run_next % 64) & 1) == 0 ||
                (group + 1 < groups.size() && run_next == groups[group + 1].begin);
    if (last && run_group == group && run_shared > tied_group.from + per_pass)
        tied_group.from = static_cast<uint32_t>(run_shared - per_pass);
    last_group = group;
    last_key.swap(key);
}

// One piece of the sorting of this pass's groups; false when they are sorted.
// A large group is split round a middle value, part by part, until its parts
// are small enough to sort at once.
bool ListSort::sort_step() {
    if (pending.empty()) {
        if (cursor >= groups.size()) return false;
        Range group{groups[cursor].begin, end_of(cursor)};
        ++cursor;
        auto begin = values.begin() + group.begin, end = values.begin() + group.end;
        // Archives mostly list their entries in order already.
        if (!std::is_sorted(begin, end)) pending.push_back(group);
        return true;
    }
    Range part = pending.back();
    pending.pop_back();
    auto begin = values.begin() + part.begin, end = values.begin() + part.end;
    if (part.end - part.begin <= whole_at_once) {
        std::sort(begin, end);
        return true;
    }
    // The median of samples spread over the part as the pivot: the parts
    // come out near halves, sorted input or not.  Every value is unique (it
    // holds its entry), so values below the median are there.
    constexpr size_t samples = 63;
    std::array<uint64_t, samples> sample;
    size_t length = part.end - part.begin;
    for (size_t k = 0; k < samples; ++k) sample[k] = *(begin + static_cast<std::ptrdiff_t>(length * (2 * k + 1) / (2 * samples)));
    std::nth_element(sample.begin(), sample.begin() + samples / 2, sample.end());
    uint64_t pivot = sample[samples / 2];
    auto middle = std::partition(begin, end, [pivot](uint64_t v) { return v < pivot; });
    auto cut = static_cast<uint32_t>(middle - values.begin());
    // The pivot itself is in the upper part, so both parts are smaller than the whole.
    pending.push_back(Range{part.begin, cut});
    pending.push_back(Range{cut, part.end});
    return true;
}

// The runs of a sorted group that are still tied: each is sorted again in the
// next pass when a key of it goes on; its ended keys then count as zeros.
// A group of millions is split over slices: false when `until` comes first,
// and the next call goes on where this one stopped.
bool ListSort::split_group(size_t& places, Clock::time_point until) {
    const Group group = groups[cursor];
    // Its end is read before its places' marks change.
    if (split_end == 0) {
        split_run = group.begin;
        split_end = end_of(cursor);
    }
    uint32_t group_end = split_end;
    for (uint32_t& run = split_run; run < group_end;) {
        uint32_t end = run + 1;
        while (end < group_end && chunk_of(values[end]) == chunk_of(values[run])) ++end;
        // The next pass begins past the septets of this one (or where all of
        // the group's keys part); in the first pass of keys of fields, past
        // the field its keys share (read here, before the ended keys' chunks
        // become zeros).
        auto from = static_cast<uint32_t>(group.from + per_pass);
        if (by_fields && pass == 0)
            from = std::max(from, field_septets[chunk_of(values[run]) >> field_shift] + static_cast<uint32_t>(per_pass));
        bool goes_on = false;
        for (uint32_t p = run; p < end; ++p) goes_on = goes_on || longer[entry_of(values[p])];
        bool still_tied = end - run > 1 && goes_on;
        for (uint32_t p = run; p < end; ++p) {
            uint64_t entry = entry_of(values[p]);
            if (!still_tied) {
                tied[p / 64] &= ~(uint64_t{1} << (p % 64));
                longer[entry] = false;
                continue;
            }
            // Only an entry keyed again needs its place.
            place_of.set(entry, p);
            if (!longer[entry]) values[p] = entry;
        }
        if (still_tied) next_groups.push_back(Group{run, from});
        places += end - run;
        run = end;
        if (places >= places_between_looks && run < group_end) {
            places = 0;
            if (Clock::now() >= until) return false;
        }
    }
    split_end = 0;
    ++cursor;
    if (places < places_between_looks) return true;
    places = 0;
    return Clock::now() < until;
}
