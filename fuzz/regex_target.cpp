// Patterns, texts and replacements of any content, split at the first two
// zero bytes: compile, search, match and replace.  Properties: a match lies
// inside the text (an empty match counts one character, which may be the
// text's end), and replacing never leaves a longer text than the worst
// case of one replacement per character and one at the end.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "text/regx.h"
#include "text/str.h"

FUZZ_TARGET(fuzz_regex) {
    std::string pattern = take_part(data, size);
    std::string text = take_part(data, size);
    std::string replacement = take_part(data, size);
    regX rx(pattern.c_str());
    str s(text.c_str());
    int32_t length = s.length();
    for (int32_t start : {0, length / 2, length}) {
        int32_t match_length = 0;
        int32_t at = s.search(rx, match_length, start);
        FUZZ_CHECK(at == -1 || (at >= start && at <= length && match_length >= 0 && at + match_length <= length + 1));
    }
    s.match(rx, 0);
    str one(s);
    one.replace(rx, replacement.c_str(), 0, 1);
    str all(s);
    all.replace_all(rx, replacement.c_str(), 0);
    int64_t most = (static_cast<int64_t>(length) + 1) * (static_cast<int64_t>(replacement.size()) + 1) + length;
    FUZZ_CHECK(all.length() <= most);
    FUZZ_CHECK(s.length() == length);
    str plain(s);
    plain.replace_all(pattern.c_str(), replacement.c_str(), 0);
    return 0;
}
