// The system's text type: a handle on a shared, reference-counted storage
// block, copied on write.  Comparisons and searches ignore ASCII letter case
// unless a string is told otherwise.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>

class dynstream;
class regX;
class str;

// The storage block: this header, then capacity + 1 characters.
struct strrep {
    int32_t capacity;
    int32_t length;
    int32_t refs;
    dynstream* stream;
    uint8_t length_valid;

    char* chars() { return reinterpret_cast<char*>(this + 1); }
};

// Bit 0 set: strings made afterwards ignore letter case.
extern uint32_t default_flags;

// A reference to a stretch of one string; it holds no characters itself.
struct substring {
    int32_t pos;
    int32_t len;
    str* source;

    int32_t effective_length() const;
    const char* chars() const;
    str& operator=(const char* text);
    str& operator=(const str& other);
    str& operator=(const substring& other);
};

class str {
public:
    str();
    str(int32_t initial_size, int32_t increment);
    str(const char* text, int32_t initial_size = 0, int32_t increment = 256);
    str(const str& other, int32_t initial_size = 0, int32_t increment = 256);
    str(const substring& part);
    virtual ~str();

    virtual const char* c_str() const;
    int32_t length() const;
    int32_t capacity() const { return rep->capacity; }
    const char* ptr(int32_t pos) const { return c_str() + pos; }
    char& operator[](int32_t pos);

    void set_length(int32_t count);
    int prepare_write(int32_t needed);
    char* reserve(int32_t wanted);
    char* reallocate(int32_t copy_count, int32_t wanted);

    str& assign(const char* text, int32_t count);
    str& assign_limited(const char* text, int32_t limit);
    str& append(const char* text, int32_t count);
    str& operator=(const char* text);
    str& operator=(char ch);
    str& operator=(const str& other);
    str& operator=(const substring& part);
    str& operator+=(const str& other);
    str& operator+=(const char* text);
    str& operator+=(char ch);
    str& operator+=(const substring& part);
    // The second form of the appending operators.
    str& operator<<(const str& other) { return *this += other; }
    str& operator<<(const char* text) { return *this += text; }
    str& operator<<(char ch) { return *this += ch; }
    str& operator<<(const substring& part) { return *this += part; }
    // Writes the number through the string's output stream.
    str& operator<<(long value);
    str& operator<<(int value) { return *this << static_cast<long>(value); }

    int case_sensitive() const { return (flags & 1) == 0; }
    void set_case_sensitive(bool yes);
    static void set_default_case_sensitive(bool yes);
    static str upper_copy(const char* text);
    static str lower_copy(const char* text);

    // Editing.
    substring sub(int32_t pos, int32_t len) { return substring{pos, len, this}; }
    int insert(int32_t pos, const char* text);
    int insert(int32_t pos, char ch);
    void remove(int32_t pos, int32_t count);
    str& pad(int32_t width, int mode, char fill);
    str& strip(int mode, char ch);
    str& strip_set(int mode, const char* set);

    // Searching and replacing.
    int32_t find(const char* text, int32_t start = 0) const;
    int find_next(const char* text, int32_t& pos) const;
    int contains(const char* text, int32_t start = 0) const;
    int32_t search(const regX& pattern, int32_t start = 0) const;
    int32_t search(const regX& pattern, int32_t& match_length, int32_t start) const;
    int match(const regX& pattern, str* result, int32_t& pos) const;
    int match(const regX& pattern, int32_t pos = 0) const;
    int replace(const regX& pattern, const char* replacement, int32_t start = 0, int32_t count = 1);
    int replace_all(const regX& pattern, const char* replacement, int32_t start = 0);
    int replace(const char* text, const char* replacement, int32_t start = 0, int32_t count = 1);
    int replace_all(const char* text, const char* replacement, int32_t start = 0);

    // The output stream that writes into this string's block.
    std::ostream& stream();
    std::ostream& stream(int32_t pos);

    int32_t initial_size() const { return initial_size_; }
    int32_t increment() const { return increment_; }
    const strrep* block() const { return rep; }
    static const strrep* empty_block();

private:
    bool fixed_size() const { return increment_ == 0; }
    bool owns_pointer(const char* p) const;
    template <class Edit> int replace_loop(Edit find_at, const char* replacement, int32_t start, int32_t count);

    int32_t initial_size_;
    int32_t increment_;
    uint32_t flags;
    strrep* rep;
};

str padded_copy(const str& s, int32_t width, int mode, char fill);
str stripped_copy(const str& s, int mode, char ch);
str set_stripped_copy(const str& s, int mode, const char* set);

// Concatenation.
str operator+(const str& a, const str& b);
str operator+(const str& a, const char* b);
str operator+(const str& a, char b);
str operator+(const str& a, const substring& b);
str operator+(const char* a, const str& b);
str operator+(const char* a, const substring& b);
str operator+(const substring& a, const char* b);
str operator+(const substring& a, const substring& b);

// Comparisons: the letter case setting of the str operand counts.
std::strong_ordering operator<=>(const str& a, const str& b);
bool operator==(const str& a, const str& b);
std::strong_ordering operator<=>(const str& a, const char* b);
bool operator==(const str& a, const char* b);
std::strong_ordering operator<=>(const substring& a, const char* b);
bool operator==(const substring& a, const char* b);
std::strong_ordering operator<=>(const substring& a, const substring& b);
bool operator==(const substring& a, const substring& b);

std::ostream& operator<<(std::ostream& out, const str& s);
// Reads one line of at most 255 characters; the line feed is not stored.
std::istream& operator>>(std::istream& in, str& s);
