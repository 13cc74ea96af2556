// How sh splits a command line into words and operators, as far as the
// command fuzz target needs it to check where inserted values end up.
// Quoted and escaped bytes become literal text; expansions and glob
// characters are kept apart from it.  At anything that changes how sh reads
// the rest (a command substitution, braces after '$', a here-document, a
// comment, an unclosed quote) the rest of the line is kept as raw text.
#pragma once

#include <string>
#include <vector>

struct ShPart {
    bool literal;
    std::string text;
    bool operator==(const ShPart&) const = default;
};

struct ShToken {
    enum Kind { Word, Operator, RawRest } kind;
    std::vector<ShPart> parts;  // a word's pieces, literal ones merged
    std::string text;           // an operator, or the raw rest
    bool operator==(const ShToken&) const = default;
};

std::vector<ShToken> sh_tokens(const std::string& line);
