#include "entry/name_breaks.h"

#include <cstring>

namespace {
constexpr int commas_before_name = 5;

bool is_break(char c) { return c == '\n' || c == '\r'; }
}  // namespace

char* escape_name_breaks(char* line, char* end) {
    char* name = line;
    for (int i = 0; i < commas_before_name; ++i) {
        name = static_cast<char*>(std::memchr(name, ',', static_cast<size_t>(end - name)));
        if (!name) return end;
        ++name;
    }
    if (!std::memchr(name, '\n', static_cast<size_t>(end - name)) &&
        !std::memchr(name, '\r', static_cast<size_t>(end - name)))
        return end;
    size_t extra = 0;
    for (char* c = name; c < end; ++c) extra += is_break(*c) || *c == '\\';
    // From the back, so that no byte is overwritten before it is read.
    char* out = end + extra;
    for (char* c = end; c-- > name;) {
        if (is_break(*c) || *c == '\\') {
            *--out = *c == '\n' ? 'n' : *c == '\r' ? 'r' : '\\';
            *--out = '\\';
        } else {
            *--out = *c;
        }
    }
    return end + extra;
}
