// The names typed at a prompt, read as the shell reads words: blanks
// separate them, '...' and "..." quote, a backslash takes the next byte as
// it is; * ? and [ that no quote or backslash protects make a pattern,
// matched against the files of the current directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TypedWord {
    std::string text;     // the word with its quotes removed
    std::string pattern;  // for glob(3): every protected byte behind a backslash
    bool wild = false;    // an unprotected * ? or [
};

// The words; nothing, with `trouble`, for a quote left open.
std::optional<std::vector<TypedWord>> typed_words(const std::string& line, std::string& trouble);

// The paths the words name: a plain word as it is, a pattern as the files
// it matches (sorted, leading dots matched only by a dot, as the shell
// does).  Nothing, with `trouble`, for a pattern that matches nothing.
std::optional<std::vector<std::string>> typed_paths(const std::vector<TypedWord>& words, std::string& trouble);

// The line with its last word completed against the files of the current
// directory, as a shell's Tab does: as far as every name that the word
// begins agrees, with a '/' after a single folder; a name that needs
// quoting is written in single quotes.  The line as it was when nothing
// begins so, or the last word is a pattern.
std::string complete_last_word(const std::string& line);
