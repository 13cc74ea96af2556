// Where in a command line a value lands, as sh reads the line: what is read
// before the insertion point decides how the value must be written to stay
// plain text.
#include <optional>
#include <string>

#include "archiver/shell.h"

namespace {
enum class Context { Unquoted, SingleQuoted, DoubleQuoted, Unsafe };

bool separates_words(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' ||
           c == '(' || c == ')';
}

// The sh context at `at`.  Anything after which sh reads the rest differently
// (a command substitution, a parameter expansion in braces, a here-document,
// a comment, a line joined to the next) makes every later point unsafe, as do
// a backslash or a '$' just before the point.
Context context_at(const std::string& line, size_t at) {
    Context c = Context::Unquoted;
    bool word_start = true;
    for (size_t i = 0; i < at; ++i) {
        char ch = line[i];
        char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (c == Context::SingleQuoted) {
            if (ch == '\'') c = Context::Unquoted;
            continue;
        }
        // A backslash before a line feed joins the lines before sh reads
        // them, which could make "$" and "(" meet; a template line never
        // holds one, so it is simply not allowed before a placeholder.
        if (ch == '`' || (ch == '$' && (next == '(' || next == '{')) || (ch == '\\' && next == '\n'))
            return Context::Unsafe;
        if ((ch == '\\' || ch == '$') && i + 1 == at) return Context::Unsafe;
        if (c == Context::DoubleQuoted) {
            if (ch == '\\') ++i;
            if (ch == '"') c = Context::Unquoted;
            continue;
        }
        if (ch == '#' && word_start) return Context::Unsafe;
        if (ch == '<' && next == '<') return Context::Unsafe;
        word_start = separates_words(ch);
        if (ch == '\\') ++i;
        if (ch == '\'') c = Context::SingleQuoted;
        if (ch == '"') c = Context::DoubleQuoted;
    }
    return c;
}
}  // namespace

std::optional<std::string> sh_word_at(const std::string& line, size_t at, const char* value) {
    switch (context_at(line, at)) {
    case Context::Unquoted: return sh_quote(value);
    // Inside quotes the quote is closed for the value and opened again after it.
    case Context::SingleQuoted: return "'" + sh_quote(value) + "'";
    case Context::DoubleQuoted: return "\"" + sh_quote(value) + "\"";
    case Context::Unsafe: break;
    }
    return std::nullopt;
}
