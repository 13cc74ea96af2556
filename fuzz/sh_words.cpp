/*
 * Reads a command line once from left to right and cuts it into words, operators and at most one
 * raw rest, which is then the last token. One index is shared by the main loop and its helpers,
 * and each branch moves it past what it used or ends the run. Literal text, quotes and expansions
 * open a word when none is open, so pieces that touch join into one word until a blank or an
 * operator closes it.
 */
#include "sh_words.h"

#include <cctype>
#include <cstring>

namespace {
class Lexer {
public:
    explicit Lexer(const std::string& line) : s(line) {}

    std::vector<ShToken> run() {
        while (i < s.size()) {
            char c = s[i];
            char next = i + 1 < s.size() ? s[i + 1] : '\0';
            if (c == ' ' || c == '\t') {
                end_word();
                ++i;
            } else if (c == '<' && next == '<') {
                // Tested before the single operators, which would otherwise take "<<" as two of
                // them.
                return raw_rest(i);
            } else if (std::strchr("\n;&|<>()", c)) {
                end_word();
                // Operators are one character each, so "&&" gives two tokens.
                tokens.push_back({ShToken::Operator, {}, std::string(1, c)});
                ++i;
            } else if (c == '#' && !in_word) {
                // Inside a word '#' is plain text: "a#b" stays one word.
                return raw_rest(i);
            } else if (c == '\\') {
                // An escaped newline vanishes without ending the word, so the text on both sides
                // of it joins.
                if (next == '\n') {
                    i += 2;
                } else if (i + 1 < s.size()) {
                    literal(next);
                    i += 2;
                } else {
                    literal(c);
                    ++i;
                }
            } else if (c == '\'') {
                size_t close = s.find('\'', i + 1);
                if (close == std::string::npos) return raw_rest(i);
                quoted_piece();
                for (size_t k = i + 1; k < close; ++k) literal(s[k]);
                i = close + 1;
            } else if (c == '"') {
                if (!double_quoted()) return raw_rest(stop);
            } else if (c == '`' || (c == '$' && (next == '(' || next == '{'))) {
                return raw_rest(i);
            } else if (c == '$') {
                dollar();
            } else if (c == '*' || c == '?' || c == '[') {
                expansion(std::string(1, c));
                ++i;
            } else {
                literal(c);
                ++i;
            }
        }
        end_word();
        return tokens;
    }

private:
    // Reads "..." from i; false (with `stop` set) at what ends the plain reading.
    bool double_quoted() {
        size_t open = i;
        quoted_piece();
        ++i;
        while (i < s.size()) {
            char c = s[i];
            char next = i + 1 < s.size() ? s[i + 1] : '\0';
            if (c == '"') {
                ++i;
                return true;
            }
            // The zero test comes first because strchr also finds the string's terminator. Before
            // other characters the backslash stays: "\a" in quotes gives both characters.
            if (c == '\\' && next != '\0' && std::strchr("$`\"\\\n", next)) {
                if (next != '\n') literal(next);
                i += 2;
            } else if (c == '`' || (c == '$' && (next == '(' || next == '{'))) {
                stop = i;
                return false;
            } else if (c == '$') {
                dollar();
            } else {
                literal(c);
                ++i;
            }
        }
        // With no closing quote the raw rest starts at the opening one, though the word already
        // holds the text read since.
        stop = open;
        return false;
    }

    // A name runs as far as it can, a digit or special parameter is one character: "$12" gives the
    // expansion "$1", then a literal "2".
    void dollar() {
        size_t k = i + 1;
        if (k < s.size() && (std::isalpha(static_cast<unsigned char>(s[k])) || s[k] == '_')) {
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
        } else if (k < s.size() && (std::isdigit(static_cast<unsigned char>(s[k])) || std::strchr("@*#?$!-", s[k]))) {
            ++k;
        } else {
            literal('$');
            ++i;
            return;
        }
        expansion(s.substr(i, k - i));
        i = k;
    }

    void start_word() {
        if (!in_word) tokens.push_back({ShToken::Word, {}, ""});
        // While this is set, the last token is the open word, which the callers rely on when they
        // use tokens.back().
        in_word = true;
    }
    void end_word() { in_word = false; }
    // Quotes make a literal piece even when nothing stands between them.
    void quoted_piece() {
        start_word();
        auto& parts = tokens.back().parts;
        if (parts.empty() || !parts.back().literal) parts.push_back({true, ""});
    }
    void literal(char c) {
        start_word();
        auto& parts = tokens.back().parts;
        if (parts.empty() || !parts.back().literal) parts.push_back({true, ""});
        parts.back().text += c;
    }
    void expansion(const std::string& text) {
        start_word();
        tokens.back().parts.push_back({false, text});
    }
    std::vector<ShToken> raw_rest(size_t from) {
        tokens.push_back({ShToken::RawRest, {}, s.substr(from)});
        return tokens;
    }

    const std::string& s;
    size_t i = 0, stop = 0;
    bool in_word = false;
    std::vector<ShToken> tokens;
};
}  // namespace

std::vector<ShToken> sh_tokens(const std::string& line) { return Lexer(line).run(); }
