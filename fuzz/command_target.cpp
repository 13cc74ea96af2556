// Command lines from any template, archive path and entry name (split at the
// first two zero bytes).  Property: sh reads the line made with the real
// values exactly as the line made with two inert markers, but for the
// markers' text, which is the values' text (the name as stored for "%f", as
// an exact pattern for "%p"); so no byte of a value ends the command, starts
// another, expands, substitutes or redirects.
#include <cstring>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/name_pattern.h"
#include "fuzz_target.h"
#include "sh_words.h"

namespace {
const std::string archive_marker = "\x01" "A" "\x01", name_marker = "\x01" "N" "\x01";


int make(const std::string& template_text, const std::string& path, const std::string& name, std::string& line) {
    ArcManager m(nullptr);
    m.arc_name = path.c_str();
    str text(template_text.c_str());
    int made = m.make_command(text, name.c_str());
    line = text.c_str();
    return made;
}

std::string with_values(std::string text, const std::string& path, const std::string& name) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, archive_marker) == 0) {
            out += path;
            i += 3;
        } else if (text.compare(i, 3, name_marker) == 0) {
            out += name;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}
}  // namespace

FUZZ_TARGET(fuzz_command) {
    std::string template_text = take_part(data, size);
    std::string path = take_part(data, size);
    std::string name = take_part(data, size);
    if (template_text.find('\x01') != std::string::npos) return 0;

    std::string line, marked;
    int made = make(template_text, path, name, line);
    FUZZ_CHECK(make(template_text, archive_marker, name_marker, marked) == made);
    if (!made) {
        FUZZ_CHECK(line == template_text);
        return 0;
    }
    // "%p" stands for the name written as an exact pattern, where no "%f" is.
    bool as_stored = template_text.find("%f") != std::string::npos || template_text.find("%F") != std::string::npos;
    std::string value = as_stored ? name : exact_pattern(name);
    std::vector<ShToken> real = sh_tokens(line);
    std::vector<ShToken> expected = sh_tokens(marked);
    for (ShToken& t : expected) {
        if (t.kind == ShToken::RawRest) {
            // The values never land where sh reads more than words.
            FUZZ_CHECK(t.text.find('\x01') == std::string::npos);
        }
        for (ShPart& p : t.parts) {
            if (p.literal) p.text = with_values(p.text, path, value);
            else FUZZ_CHECK(p.text.find('\x01') == std::string::npos);
        }
    }
    FUZZ_CHECK(real == expected);
    return 0;
}
