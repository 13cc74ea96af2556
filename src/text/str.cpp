/*
 * Implements a reference-counted string that copies its characters only when a shared block is
 * about to be written. Writers call prepare_write(), which goes through reallocate() when the
 * block is shared, too small or the common empty one, and finish with set_length(). A block may
 * also carry an output stream that writes straight into it; the length is then unsettled until
 * length() fetches it from the stream. A substring is a view by position on its source, and
 * assigning to it edits that source. Searching, replacing, joining and comparing build on these
 * parts, with patterns handed to regX.
 */
#include "text/str.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>
#include <string>

#include "text/dynstream.h"
#include "text/regx.h"

// Copied into each str as it is constructed, so a change affects strings made later and leaves
// existing ones alone.
uint32_t default_flags = 1;

namespace {

// Every empty string points here; its count starts at 1 so it is never freed.
// Empty strings are made on every thread, so its count changes atomically
// and its characters are never written.
struct EmptyBlock {
    // The zero bytes take the place that the characters have behind the header in new_block(), so
    // an empty string reads as terminated text.
    strrep rep;
    char text[8];
};
EmptyBlock empty_storage{{0, 0, 1, nullptr, 1}, {0}};
strrep* const empty_rep = &empty_storage.rep;

// Blocks other than the empty one are counted without atomics, so strings that share such a block
// must not be copied or destroyed on different threads at once. Relaxed order is enough for the
// empty block because nothing is decided by its count.
void count_in(strrep* block, int32_t change) {
    if (block == empty_rep)
        std::atomic_ref<int32_t>(block->refs).fetch_add(change, std::memory_order_relaxed);
    else
        block->refs += change;
}

// A capacity of zero or less becomes 256, so callers that need the real size must read it back.
// The extra byte holds the terminator when length equals capacity.
strrep* new_block(int32_t capacity) {
    if (capacity <= 0) capacity = 256;
    void* memory = ::operator new(sizeof(strrep) + static_cast<size_t>(capacity) + 1);
    strrep* block = new (memory) strrep{capacity, 0, 1, nullptr, 1};
    block->chars()[0] = '\0';
    return block;
}

int32_t put_count(const strrep* block) { return block->stream ? block->stream->put_count() : block->length; }

// Drops one reference; a dying block hands its stream to `heir` when it can.
void drop(strrep* block, strrep* heir) {
    if (block == empty_rep) {
        count_in(block, -1);
        return;
    }
    if (--block->refs > 0) return;
    if (dynstream* s = block->stream) {
        // The heir must be a real block without a stream of its own; otherwise the stream dies
        // with the block. The length is marked settled so that the next stream() call takes its
        // put position from it.
        if (heir && heir != empty_rep && !heir->stream) {
            heir->stream = s;
            s->buffer().rebind(heir->chars(), heir->capacity, 0);
            heir->length_valid = 1;
        } else {
            delete s;
        }
    }
    // The block was built by placement new in raw memory, so it is destroyed and released in two
    // steps.
    block->~strrep();
    ::operator delete(block);
}

char fold_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char fold_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Goes by the given lengths, so a NUL inside counts like any byte, and of two equal beginnings the
// shorter sorts first. Folding to upper case affects the order: "a" becomes 65 and sorts before
// "_" (95), while unfolded it is 97 and sorts after it.
int compare_bytes(const char* a, int32_t alen, const char* b, int32_t blen, bool fold) {
    int32_t n = std::min(alen, blen);
    for (int32_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(fold ? fold_upper(a[i]) : a[i]);
        unsigned char y = static_cast<unsigned char>(fold ? fold_upper(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return alen == blen ? 0 : (alen < blen ? -1 : 1);
}

// Compares at most n characters, stopping at a NUL (the substring forms).
int compare_prefix(const char* a, const char* b, int32_t n, bool fold) {
    for (int32_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(fold ? fold_upper(a[i]) : a[i]);
        unsigned char y = static_cast<unsigned char>(fold ? fold_upper(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
    return 0;
}

std::strong_ordering to_ordering(int c) {
    return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

// A null text counts as length 0, which lets the assigning and appending forms treat it as empty.
int32_t text_length(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

}  // namespace

// ---- construction ---------------------------------------------------------

str::str() : str(0, 256) {}

// Allocates nothing: the sizes are kept for the first write.
str::str(int32_t initial_size, int32_t increment)
    : initial_size_(initial_size), increment_(increment), flags(default_flags), rep(empty_rep) {
    count_in(rep, 1);
}

str::str(const char* text, int32_t initial_size, int32_t increment) : str(initial_size, increment) {
    if (!text) return;
    int32_t len = text_length(text);
    // A fixed-size string cuts the text at initial_size; a growable one takes a block large enough
    // for it.
    int32_t cap = fixed_size() ? initial_size : std::max(len, initial_size);
    int32_t keep = fixed_size() ? std::min(len, initial_size) : len;
    // Gives back the reference to the empty block that the delegated constructor took.
    count_in(rep, -1);
    rep = new_block(cap);
    std::memcpy(rep->chars(), text, static_cast<size_t>(std::max(keep, 0)));
    set_length(std::max(keep, 0));
}

// A growable copy just shares the block. Its flags come from the default, not from `other`.
str::str(const str& other, int32_t initial_size, int32_t increment)
    : initial_size_(initial_size), increment_(increment), flags(default_flags), rep(other.rep) {
    if (!fixed_size()) {
        count_in(rep, 1);
        return;
    }
    // A fixed-size copy gets a block of its own, cut to initial_size. The shared block was not
    // counted yet, so there is nothing to give back.
    int32_t keep = std::min(other.length(), initial_size);
    rep = new_block(initial_size);
    std::memcpy(rep->chars(), other.c_str(), static_cast<size_t>(std::max(keep, 0)));
    set_length(std::max(keep, 0));
}

str::str(const substring& part) : str(0, 256) { assign(part.chars(), part.effective_length()); }

str::~str() { drop(rep, nullptr); }

const strrep* str::empty_block() { return empty_rep; }

// ---- length and storage -----------------------------------------------------

int32_t str::length() const {
    // After this the length counts as settled, so further output must start with a new stream()
    // call, which unsettles it again.
    if (!rep->length_valid && rep->stream) const_cast<str*>(this)->set_length(rep->stream->put_count());
    return rep->length;
}

const char* str::c_str() const {
    // The empty block is shared between threads and must not be written, not even with a
    // terminator.
    if (rep == empty_rep) return rep->chars();
    int32_t len = length();
    rep->chars()[len] = '\0';
    return rep->chars();
}

// The reference allows writing, so the string first leaves a shared or empty block. `pos` is not
// checked, the length does not change, and the reference is good only until the block is replaced.
char& str::operator[](int32_t pos) {
    if (rep == empty_rep || rep->refs > 1) reserve(rep->capacity);
    if (!rep->length_valid) c_str();
    return rep->chars()[pos];
}

// The block must be this string's own, and `count` must not exceed its capacity; the terminator
// fits in the extra byte.
void str::set_length(int32_t count) {
    rep->chars()[count] = '\0';
    rep->length = count;
    rep->length_valid = 1;
}

// Makes the block private and at least `needed` long; 0 asks just for privacy. It returns 0 when a
// fixed-size string cannot grow. The callers here ignore that, so those that lengthen the text
// must cut it to the capacity.
int str::prepare_write(int32_t needed) {
    if (rep != empty_rep && rep->refs <= 1 && rep->capacity >= needed) return 1;
    return reserve(std::max(rep->capacity, needed)) != nullptr;
}

char* str::reserve(int32_t wanted) { return reallocate(length(), wanted); }

char* str::reallocate(int32_t copy_count, int32_t wanted) {
    int32_t cap;
    if (rep == empty_rep) {
        cap = fixed_size() ? initial_size_ : std::max(wanted, initial_size_);
    } else if (fixed_size()) {
        // A fixed-size string never grows; it only leaves a block that a
        // growable copy still shares, so that a write does not show there.
        if (rep->refs <= 1) return nullptr;
        cap = rep->capacity;
    } else if (wanted > rep->capacity || wanted == 0) {
        // Grows by at least one increment, so that small appends do not reallocate each time:
        // capacity 256 with increment 256 and 257 wanted gives 512.
        cap = std::max(wanted, rep->capacity + increment_);
    } else {
        cap = std::max(wanted, initial_size_);
    }
    if (cap == 0) cap = increment_;

    strrep* old = rep;
    strrep* fresh = new_block(cap);
    // new_block() may have replaced a size of zero or less, so the real capacity is read back.
    cap = fresh->capacity;
    // The stream leaves with this string, but others still hold the old block. Its length must be
    // settled now, as they could not ask the stream for it later.
    if (old->stream && old->refs > 1 && !old->length_valid) {
        old->length = put_count(old);
        old->length_valid = 1;
    }
    fresh->length = std::min(old->length, cap);
    fresh->length_valid = old->length_valid;
    copy_count = std::clamp(copy_count, 0, cap);
    std::memcpy(fresh->chars(), old->chars(), static_cast<size_t>(copy_count));
    if (dynstream* s = old->stream) {
        // Taken off the old block before drop(), which would otherwise delete the stream along
        // with a dying block.
        old->stream = nullptr;
        fresh->stream = s;
        s->buffer().rebind(fresh->chars(), cap, 0);
    }
    drop(old, nullptr);
    rep = fresh;
    return fresh->chars();
}

// Tells whether a source text lies in this string's own block, which a write may move or free. The
// end position counts as inside.
bool str::owns_pointer(const char* p) const {
    const char* begin = rep->chars();
    return p >= begin && p <= begin + rep->capacity;
}

// ---- assignment and appending -------------------------------------------------

std::ostream& str::stream() {
    // An empty string asks for its initial size and a full one for one increment more; otherwise 0
    // just makes the block private.
    int32_t wanted = 0;
    if (rep == str::empty_block())
        wanted = initial_size_;
    else if (length() >= rep->capacity)
        wanted = rep->capacity + increment_;
    prepare_write(wanted);
    if (!rep->stream)
        rep->stream = new dynstream(this);
    else
        rep->stream->buffer().set_owner(this);
    // Output continues behind the present text. Clearing length_valid makes length() ask the
    // stream from now on.
    if (rep->length_valid) {
        rep->stream->buffer().set_put_position(rep->length);
        rep->length_valid = 0;
    }
    return *rep->stream;
}

std::ostream& str::stream(int32_t pos) {
    std::ostream& out = stream();
    out.seekp(pos);
    return out;
}

str& str::assign(const char* text, int32_t count) {
    if (count < 0) count = 0;
    std::string copy;
    // Text from the own block is copied first, since prepare_write() may free that block.
    if (owns_pointer(text)) {
        copy.assign(text, static_cast<size_t>(count));
        text = copy.data();
    }
    prepare_write(count);
    // A fixed-size string keeps as much as fits and drops the rest.
    if (fixed_size() || count > rep->capacity) count = std::min(count, rep->capacity);
    std::memmove(rep->chars(), text, static_cast<size_t>(count));
    set_length(count);
    return *this;
}

str& str::assign_limited(const char* text, int32_t limit) { return assign(text, std::min(text_length(text), limit)); }

str& str::append(const char* text, int32_t count) {
    if (count < 0) count = 0;
    std::string copy;
    if (owns_pointer(text)) {
        copy.assign(text, static_cast<size_t>(count));
        text = copy.data();
    }
    int32_t len = length();
    prepare_write(len + count);
    // With capacity 10 and length 8, five new characters are cut to two.
    if (fixed_size() || len + count > rep->capacity) count = std::max(0, std::min(count, rep->capacity - len));
    std::memmove(rep->chars() + len, text, static_cast<size_t>(count));
    set_length(len + count);
    return *this;
}

str& str::operator=(const char* text) { return assign(text, text_length(text)); }
str& str::operator=(char ch) { return assign(&ch, 1); }
str& str::operator=(const substring& part) { return assign(part.chars(), part.effective_length()); }

// Shares the other block, except for a fixed-size target, which copies into its own. The target
// keeps its own flags, and so its case setting.
str& str::operator=(const str& other) {
    if (&other == this || other.rep == rep) return *this;
    if (fixed_size()) return assign(other.c_str(), other.length());
    strrep* old = rep;
    rep = other.rep;
    // The new block is counted before the old one is dropped, as drop() may hand it the old
    // block's stream.
    count_in(rep, 1);
    // If this was the last user of the old block, its stream may move to the new one and must then
    // learn its owner. When drop() deleted it instead, the pointer is merely compared, not
    // followed.
    dynstream* moving = (old != empty_rep && old->refs == 1) ? old->stream : nullptr;
    drop(old, rep);
    if (moving && rep->stream == moving) moving->buffer().set_owner(this);
    return *this;
}

str& str::operator+=(const str& other) {
    // Adding to an empty string shares the other block where assignment can, instead of copying
    // characters.
    if (length() == 0) return *this = other;
    return append(other.c_str(), other.length());
}
str& str::operator+=(const char* text) { return append(text, text_length(text)); }
str& str::operator+=(char ch) { return append(&ch, 1); }
str& str::operator+=(const substring& part) { return append(part.chars(), part.effective_length()); }

str& str::operator<<(long value) {
    stream() << value;
    return *this;
}

// ---- letter case ----------------------------------------------------------------

void str::set_case_sensitive(bool yes) { flags = yes ? 0 : (flags | 1); }
void str::set_default_case_sensitive(bool yes) { default_flags = yes ? 0 : (default_flags | 1); }

str str::upper_copy(const char* text) {
    str t(text);
    int32_t len = t.length();
    // A null text leaves the string on the shared empty block; its length is 0, so that block is
    // neither replaced nor written.
    if (len > 0) t.prepare_write(len);
    for (int32_t i = 0; i < len; ++i) t.rep->chars()[i] = fold_upper(t.rep->chars()[i]);
    return str(t);
}

str str::lower_copy(const char* text) {
    str t(text);
    int32_t len = t.length();
    if (len > 0) t.prepare_write(len);
    for (int32_t i = 0; i < len; ++i) t.rep->chars()[i] = fold_lower(t.rep->chars()[i]);
    return str(t);
}

// ---- substrings -------------------------------------------------------------------

int32_t substring::effective_length() const {
    return std::max(0, std::min(len, std::max(0, source->length() - pos)));
}

// Points into the source, so it is good only until the source changes.
const char* substring::chars() const { return source->c_str() + std::max(pos, 0); }

str& substring::operator=(const char* text) {
    if (pos < 0) return *source;
    // The text may lie inside the source, which the steps below move about.
    std::string copy(text ? text : "");
    int32_t tl = static_cast<int32_t>(copy.size());
    // Text of equal length is written in place, without moving the tail.
    if (tl == effective_length()) {
        source->prepare_write(0);
        std::memcpy(&(*source)[pos], copy.data(), static_cast<size_t>(tl));
        return *source;
    }
    // For "abcdef", position 2 and length 3, the text "X" gives "abXf". At the end of the source
    // this appends; beyond the end neither call changes anything.
    source->remove(pos, len);
    source->insert(pos, copy.c_str());
    return *source;
}

str& substring::operator=(const str& other) { return *this = other.c_str(); }

// Copies characters, not the position and length of the view. The text passes on as a C string, so
// it ends at the first NUL.
str& substring::operator=(const substring& other) {
    std::string copy(other.chars(), static_cast<size_t>(other.effective_length()));
    return *this = copy.c_str();
}

// ---- editing ------------------------------------------------------------------------

int str::insert(int32_t pos, const char* text) {
    int32_t len = length();
    if (pos < 0 || pos > len) return 0;
    std::string copy(text ? text : "");
    int32_t count = static_cast<int32_t>(copy.size());
    prepare_write(len + count);
    // In a fixed-size string the inserted text is cut, and the tail behind it is kept whole.
    if (fixed_size() || len + count > rep->capacity) count = std::min(count, rep->capacity - len);
    if (count <= 0) return 0;
    char* c = rep->chars();
    // The tail must move before the new text is written over its old place.
    std::memmove(c + pos + count, c + pos, static_cast<size_t>(len - pos));
    std::memcpy(c + pos, copy.data(), static_cast<size_t>(count));
    set_length(len + count);
    return 1;
}

int str::insert(int32_t pos, char ch) {
    char text[2] = {ch, '\0'};
    return insert(pos, text);
}

void str::remove(int32_t pos, int32_t count) {
    int32_t len = length();
    if (pos < 0 || pos >= len || count <= 0) return;
    // Makes the block private, so that copies sharing it keep the removed text.
    prepare_write(0);
    count = std::min(count, len - pos);
    char* c = rep->chars();
    std::memmove(c + pos, c + pos + count, static_cast<size_t>(len - pos - count));
    set_length(len - count);
}

// Mode 1 fills behind the text, mode 2 on both sides, other modes in front. A text already as wide
// is left alone.
str& str::pad(int32_t width, int mode, char fill) {
    int32_t len = length();
    if (width <= len) return *this;
    prepare_write(width);
    if (fixed_size() || width > rep->capacity) width = std::min(width, rep->capacity);
    if (width <= len) return *this;
    int32_t extra = width - len;
    char* c = rep->chars();
    // An odd rest goes behind: "abc" at width 8 in mode 2 gets two before and three after.
    int32_t before = mode == 1 ? 0 : (mode == 2 ? extra / 2 : extra);
    std::memmove(c + before, c, static_cast<size_t>(len));
    std::memset(c, fill, static_cast<size_t>(before));
    std::memset(c + before + len, fill, static_cast<size_t>(extra - before));
    set_length(width);
    return *this;
}

namespace {
// Mode 0 strips the front, 1 the back and 2 both; other modes change nothing. The back is counted
// only within what the front left over, so three blanks give lead 3 and trail 0, not 6 in all.
// With nothing to strip the string is not written and keeps sharing its block.
template <class Member>
void strip_where(str& s, int mode, Member is_member) {
    if (mode < 0 || mode > 2) return;
    int32_t len = s.length();
    const char* c = s.c_str();
    int32_t lead = 0, trail = 0;
    if (mode == 0 || mode == 2)
        while (lead < len && is_member(c[lead])) ++lead;
    if (mode == 1 || mode == 2)
        while (trail < len - lead && is_member(c[len - 1 - trail])) ++trail;
    if (lead == 0 && trail == 0) return;
    std::string rest(c + lead, static_cast<size_t>(len - lead - trail));
    s.assign(rest.data(), static_cast<int32_t>(rest.size()));
}
}  // namespace

str& str::strip(int mode, char ch) {
    strip_where(*this, mode, [ch](char c) { return c == ch; });
    return *this;
}

str& str::strip_set(int mode, const char* set) {
    // strchr() also finds the terminator of the set, so a NUL must be ruled out first.
    strip_where(*this, mode, [set](char c) { return c != '\0' && std::strchr(set, c) != nullptr; });
    return *this;
}

// Copies through c_str(), so the result has its own block, takes the default flags and ends at the
// first NUL.
str padded_copy(const str& s, int32_t width, int mode, char fill) {
    str r(s.c_str());
    return r.pad(width, mode, fill);
}
str stripped_copy(const str& s, int mode, char ch) {
    str r(s.c_str());
    return r.strip(mode, ch);
}
str set_stripped_copy(const str& s, int mode, const char* set) {
    str r(s.c_str());
    return r.strip_set(mode, set);
}

// ---- searching and replacing -----------------------------------------------------

int32_t str::find(const char* text, int32_t start) const {
    int32_t len = length();
    int32_t tl = text_length(text);
    if (start < 0 || start > len) return -1;
    const char* c = c_str();
    bool fold = !case_sensitive();
    for (int32_t i = start; i + tl <= len; ++i) {
        int32_t k = 0;
        while (k < tl && (fold ? fold_lower(c[i + k]) == fold_lower(text[k]) : c[i + k] == text[k])) ++k;
        if (k == tl) return i;
    }
    return -1;
}

// `pos` is both start and result, -1 if nothing is found. The caller must move it on before the
// next call, or the same place is found again.
int str::find_next(const char* text, int32_t& pos) const {
    pos = find(text, pos);
    return pos >= 0;
}

int str::contains(const char* text, int32_t start) const { return find(text, start) >= 0; }

int32_t str::search(const regX& pattern, int32_t start) const {
    int32_t ignored = 0;
    return search(pattern, ignored, start);
}

// The string's own case setting decides how the pattern compares. `start` must lie within the
// string, as the range is not checked on the way.
int32_t str::search(const regX& pattern, int32_t& match_length, int32_t start) const {
    return pattern.search(c_str(), start, case_sensitive(), match_length);
}

// `pos` goes in as the start and comes out as the index of the match, or as -1. A failed match
// also empties `result`, which may be null.
int str::match(const regX& pattern, str* result, int32_t& pos) const {
    int32_t len = 0;
    int32_t at = search(pattern, len, pos);
    if (at < 0) {
        if (result) *result = "";
        pos = -1;
        return 0;
    }
    if (result) result->assign(c_str() + at, len);
    pos = at;
    return 1;
}

int str::match(const regX& pattern, int32_t pos) const {
    int32_t p = pos;
    return match(pattern, nullptr, p);
}

// `find_at` gives the next match at or after a position and sets its length, or returns a negative
// value. The search resumes behind the inserted text, so replacing "a" by "aa" ends: in "aXbX"
// with "YY" for "X", the first match is at 1 and the next search starts at 3.
template <class FindAt>
int str::replace_loop(FindAt find_at, const char* replacement, int32_t start, int32_t count) {
    if (count == 0) return 0;
    int32_t repl_len = text_length(replacement);
    int done = 0;
    int32_t pos = start;
    while (count > 0) {
        int32_t match_len = 0;
        pos = find_at(pos, match_len);
        if (pos < 0) break;
        ++done;
        substring stretch = sub(pos, match_len);
        // Must be read before the assignment, which changes the source that the view is measured
        // against.
        bool empty_match = stretch.effective_length() == 0;
        stretch = replacement ? replacement : "";
        // An empty match would be found again at the same place: step over
        // one character so that the loop always ends.
        pos += repl_len + (empty_match ? 1 : 0);
        --count;
        // Reached after an empty match at the end, or when a fixed-size string cut the
        // replacement. The pattern search must not be given a start behind the terminator.
        if (pos > length()) break;
    }
    return done;
}

int str::replace(const regX& pattern, const char* replacement, int32_t start, int32_t count) {
    return replace_loop([&](int32_t pos, int32_t& len) { return search(pattern, len, pos); }, replacement, start,
                        count);
}

// The count is the largest int32_t, in effect no limit.
int str::replace_all(const regX& pattern, const char* replacement, int32_t start) {
    return replace(pattern, replacement, start, 2147483647);
}

int str::replace(const char* text, const char* replacement, int32_t start, int32_t count) {
    int32_t tl = text_length(text);
    return replace_loop(
        [&](int32_t pos, int32_t& len) {
            len = tl;
            return find(text, pos);
        },
        replacement, start, count);
}

int str::replace_all(const char* text, const char* replacement, int32_t start) {
    return replace(text, replacement, start, 2147483647);
}

// ---- concatenation ------------------------------------------------------------------

namespace {
// Both parts are copied before the result is built. Room for the sum is made first, so the two
// appends need no further block.
str concat(const char* a, int32_t alen, const char* b, int32_t blen) {
    std::string left(a, static_cast<size_t>(alen));
    std::string right(b, static_cast<size_t>(blen));
    str r;
    r.prepare_write(alen + blen);
    r.append(left.data(), alen);
    r.append(right.data(), blen);
    return r;
}
}  // namespace

str operator+(const str& a, const str& b) { return concat(a.c_str(), a.length(), b.c_str(), b.length()); }
str operator+(const str& a, const char* b) { return concat(a.c_str(), a.length(), b, text_length(b)); }
str operator+(const str& a, char b) { return concat(a.c_str(), a.length(), &b, 1); }
str operator+(const str& a, const substring& b) {
    return concat(a.c_str(), a.length(), b.chars(), b.effective_length());
}
str operator+(const char* a, const str& b) { return concat(a, text_length(a), b.c_str(), b.length()); }
str operator+(const char* a, const substring& b) {
    return concat(a, text_length(a), b.chars(), b.effective_length());
}
str operator+(const substring& a, const char* b) {
    return concat(a.chars(), a.effective_length(), b, text_length(b));
}
str operator+(const substring& a, const substring& b) {
    return concat(a.chars(), a.effective_length(), b.chars(), b.effective_length());
}

// ---- comparisons -----------------------------------------------------------------------

std::strong_ordering operator<=>(const str& a, const str& b) {
    return to_ordering(compare_bytes(a.c_str(), a.length(), b.c_str(), b.length(), !a.case_sensitive()));
}
bool operator==(const str& a, const str& b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const str& a, const char* b) {
    return to_ordering(compare_bytes(a.c_str(), a.length(), b ? b : "", text_length(b), !a.case_sensitive()));
}
bool operator==(const str& a, const char* b) { return (a <=> b) == 0; }

// Compares no further than the substring reaches: "abc" equals "abcdef", but is greater than "ab",
// whose NUL comes first. An empty substring equals any text.
std::strong_ordering operator<=>(const substring& a, const char* b) {
    return to_ordering(compare_prefix(a.chars(), b ? b : "", a.effective_length(), !a.source->case_sensitive()));
}
bool operator==(const substring& a, const char* b) { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const substring& a, const substring& b) {
    // Stops at the shorter of the two, so a substring equals one that merely begins with it.
    int32_t n = std::min(a.effective_length(), b.effective_length());
    return to_ordering(compare_prefix(a.chars(), b.chars(), n, !a.source->case_sensitive()));
}
bool operator==(const substring& a, const substring& b) { return (a <=> b) == 0; }

// ---- stream forms -------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const str& s) { return out.write(s.c_str(), s.length()); }

// Reads up to 255 characters of a line; the newline is consumed but not stored. The rest of a
// longer line waits for the next read. After a line of exactly 255 characters its newline is still
// unread, so the next read gives an empty string.
std::istream& operator>>(std::istream& in, str& s) {
    char line[256];
    int32_t n = 0;
    bool got_any = false;
    while (n < 255) {
        int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        got_any = true;
        if (c == '\n') break;
        line[n++] = static_cast<char>(c);
    }
    // Meeting the end sets failbit even after some characters were read. It is cleared then, so
    // that a last line without a newline counts as read; with nothing read the failure stays and
    // `s` becomes empty.
    if (got_any) in.clear(in.rdstate() & ~std::ios::failbit);
    s.assign(line, n);
    return in;
}
