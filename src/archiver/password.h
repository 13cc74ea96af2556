// A password the user typed, kept only in memory: in a page of its own that
// is locked (never swapped out), left out of core dumps (MADV_DONTDUMP), and
// wiped with explicit_bzero when it is forgotten or goes.  While one is
// held the process is not dumpable (PR_SET_DUMPABLE 0): no core file, and
// no other process of the user may read its memory.
#pragma once

#include <cstddef>
#include <string_view>

class Password {
public:
    // The longest password kept, in bytes.
    static constexpr size_t capacity = 255;

    Password();
    ~Password();
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;

    bool held() const { return length > 0; }
    size_t size() const { return length; }
    std::string_view bytes() const { return {data, length}; }
    // Adds the bytes at the end; false, with nothing added, when they do not fit.
    bool append(std::string_view more);
    // Takes back the last UTF-8 character.
    void take_back();
    // Takes the other's bytes, leaving it empty.
    void take_from(Password& other);
    // Wipes the bytes.
    void forget();

    // An archiver has taken this password: a later failure of another entry
    // is more likely damage than a wrong password.
    bool proven = false;

private:
    void wipe();
    char* data;  // `capacity` bytes and room for a newline
    size_t length = 0;
    bool in_own_page = false;
    bool counted = false;  // among those held_anywhere counts
};
