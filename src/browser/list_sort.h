// Sorting the list: the orders a user can choose, the keys entries compare
// by, and a sort of millions of entries done in slices, so that keys are
// answered while it runs.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class SortKey { Archive, Name, Extension, Time, Size, Ratio };

// What the bottom frame line calls the order.
const char* sort_key_name(SortKey key);

// Keys are strings of septets (bytes 0 to 127) that compare byte by byte:
// shorter first where one is the start of the other.
// A shown name, case folded as the first-letter search folds it; a folder
// separator sorts before every character, so a folder's entries keep together.
void append_name_key(std::string& key, std::string_view shown);
// The extension (after the last dot of the last path part), a zero septet,
// then the name: a key of fields (see ListSort::start).
void append_extension_key(std::string& key, std::string_view shown);
void append_number_key(std::string& key, uint64_t value);

// Sorts entries 0 to count-1 by their keys, ties in archive order.  Each
// entry's key is asked for in archive order, a few septets at a time: the
// first pass sorts by the key's start, each further pass only the entries
// still tied, by the septets that follow (past the start that all of a tied
// group share, as the entries of one folder do).  Per entry it keeps 8
// bytes, and its place from the second pass on (the bits of the count,
// packed), and 8 a tied group; no key is kept whole.
//
// Keys of fields begin with a field that few keys differ in (an extension),
// ended by a zero septet.  The first pass numbers those fields and puts the
// number above the septets after it, so that the ties of a field go on by
// the rest of their keys as if the field were not there; where more fields
// come than a number holds, the keys are sorted whole instead, to the same
// order.
class ListSort {
public:
    using KeyOf = std::function<void(uint32_t entry, std::string& key)>;
    using Clock = std::chrono::steady_clock;

    void start(size_t count, bool fields = false);
    bool running() const { return phase != Phase::Idle && phase != Phase::Done; }
    bool done() const { return phase == Phase::Done; }
    // Works on until `until`, or to the end; true when the order is done.
    bool work(const KeyOf& key_of, Clock::time_point until);
    // The entries in their order, ascending, into `order` (whose room is
    // used again); the sort is idle again.
    void take(std::vector<uint32_t>& order);
    void stop();

private:
    enum class Phase { Idle, Keys, Sort, Split, Done };
    // Tied places still to be sorted: a group's end is where its places stop
    // being tied (or where the next group begins), so that a record takes 8
    // bytes; where every name is there twice, a million of these.
    struct Group {
        uint32_t begin;
        uint32_t from;  // the septet of its keys this pass begins at
    };
    struct Range {
        uint32_t begin, end;
    };
    // Numbers below 2^bits, packed: a place takes 21 bits at 2,000,000
    // entries, not 32.
    class Packed {
    public:
        void assign(size_t count, int bits);
        uint32_t get(size_t at) const;
        void set(size_t at, uint32_t number);
        bool empty() const { return words.empty(); }
        void clear() { words.clear(); }  // its room kept

    private:
        std::vector<uint64_t> words;
        int bits = 1;
        uint64_t mask = 1;
    };
    // Keys entries up to the end, or to `until`; true at the end.
    bool key_entries(const KeyOf& key_of, Clock::time_point until);
    // The number of the key's field, and where the rest begins; false when
    // no number is left for a new field.
    bool number_field(size_t& rest, uint64_t& number);
    // The fields' numbers in the values put in the fields' order.
    void rank_fields();
    void sort_whole_keys();
    uint32_t end_of(size_t group) const;
    void note_shared(size_t group, size_t place);
    uint64_t entry_of(uint64_t value) const { return value & index_mask; }
    uint64_t chunk_of(uint64_t value) const { return value >> index_bits; }
    bool sort_step();
    bool split_group(size_t& places, Clock::time_point until);

    Phase phase = Phase::Idle;
    size_t count = 0;
    int index_bits = 1;
    uint64_t index_mask = 1;
    size_t per_pass = 1;  // septets a pass takes from each key
    int symbol_bits = 7;  // bits a septet takes in a pass's values
    std::array<uint8_t, 128> rank{};  // of each septet among those the keys hold
    std::array<bool, 128> seen{};
    size_t pass = 0;
    size_t cursor = 0;    // the next entry to key, or the next group
    // By place in the order: the septets of this pass above the entry's index.
    std::vector<uint64_t> values;
    Packed place_of;                 // by entry, from the second pass on
    std::vector<bool> longer;        // by entry: its key goes on past this pass
    std::vector<uint64_t> tied;      // a bit by place: it lies in a group still tied
    // A deque grows without a copy of what it holds.
    std::deque<Group> groups, next_groups;
    std::vector<Range> pending;      // parts of a large group not yet sorted
    std::string key, last_key;
    size_t last_group = SIZE_MAX;  // of last_key
    // The group whose places the walk keys one after another from its first
    // (its entries lie in their archive order), and the septets all of those
    // keys share so far: once its last is keyed, the next pass begins there.
    size_t run_group = SIZE_MAX;
    size_t run_shared = 0;
    size_t run_next = 0;  // the place it goes on at
    // The group at `cursor` being split: the run it goes on at, and its end
    // (none before it begins).
    uint32_t split_run = 0, split_end = 0;

    // Keys of fields: the fields met in the first pass, by their numbers
    // (numbered as met, then by their order once all are met), and the
    // septets a field takes with its zero.
    bool by_fields = false;
    int field_shift = 0;  // of a field's number in a first pass's chunk
    size_t field_bytes = 0;
    std::vector<std::string> fields;
    std::unordered_map<std::string, uint32_t> field_numbers;
    std::vector<uint32_t> field_septets;
    uint32_t last_field = 0;
};
