// The names typed at the Add prompt and an archiver's test output (split at
// the first two zero bytes; then the archive's entry names, one a line).
// Properties: each word read from the line, its protecting backslashes
// taken away, is its text, and a line without quotes or backslashes reads
// as its words between blanks; the entries called bad are entries of the
// archive, each once, in order.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archiver/test_report.h"
#include "archiver/typed_names.h"
#include "fuzz_target.h"

namespace {
std::string unescaped(const std::string& pattern) {
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        text += pattern[i];
    }
    return text;
}

std::vector<std::string> split(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
}  // namespace

FUZZ_TARGET(fuzz_typed) {
    std::string line = take_part(data, size);
    std::string output = take_part(data, size);
    std::string names_text = take_part(data, size);

    std::string trouble;
    std::optional<std::vector<TypedWord>> words = typed_words(line, trouble);
    if (words) {
        for (const TypedWord& w : *words) FUZZ_CHECK(unescaped(w.pattern) == w.text);
        if (line.find_first_of("'\"\\") == std::string::npos) {
            std::vector<std::string> plain = split(line, " \t");
            FUZZ_CHECK(plain.size() == words->size());
            // A word "~" or "~/..." names the home.
            for (size_t i = 0; i < plain.size(); ++i)
                if (plain[i][0] != '~') FUZZ_CHECK(plain[i] == (*words)[i].text);
        }
    } else {
        FUZZ_CHECK(!trouble.empty());
    }

    std::vector<std::string> names = split(names_text, "\n");
    std::vector<size_t> bad = named_bad(output, names, names, "/archive");
    for (size_t i = 0; i < bad.size(); ++i) {
        FUZZ_CHECK(bad[i] < names.size());
        FUZZ_CHECK(i == 0 || bad[i - 1] < bad[i]);
    }
    return 0;
}
