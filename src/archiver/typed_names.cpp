#include "archiver/typed_names.h"

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>

#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/name_completion.h"
#include "archiver/shell.h"

namespace {
// A "~" that starts a word and stands alone or before a "/", unquoted.
bool home_mark_at(const std::string& line, size_t i) {
    return line[i] == '~' && (i + 1 == line.size() || line[i + 1] == '/' || line[i + 1] == ' ' || line[i + 1] == '\t');
}
}  // namespace

std::optional<std::vector<TypedWord>> typed_words(const std::string& line, std::string& trouble) {
    std::vector<TypedWord> words;
    TypedWord word;
    bool in_word = false;
    auto protect = [&](char c) {
        word.text += c;
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') word.pattern += '\\';
        word.pattern += c;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            if (in_word) words.push_back(word);
            word = TypedWord{};
            in_word = false;
            continue;
        }
        // As the shell does, "~" is the home, taken as it is.
        std::string home = !in_word && home_mark_at(line, i) ? home_directory() : std::string();
        in_word = true;
        if (!home.empty()) {
            for (char h : home) protect(h);
        } else if (c == '\\') {
            if (i + 1 < line.size()) protect(line[++i]);
        } else if (c == '\'' || c == '"') {
            size_t end = line.find(c, i + 1);
            if (end == std::string::npos) {
                trouble = std::string("a quote (") + c + ") is left open";
                return std::nullopt;
            }
            for (size_t j = i + 1; j < end; ++j) {
                // Inside "..." a backslash keeps its meaning only before " \ $ `.
                if (c == '"' && line[j] == '\\' && j + 1 < end && std::string("\"\\$`").find(line[j + 1]) != std::string::npos) ++j;
                protect(line[j]);
            }
            i = end;
        } else {
            word.text += c;
            word.pattern += c;
            word.wild = word.wild || c == '*' || c == '?' || c == '[';
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

std::optional<std::vector<std::string>> typed_paths(const std::vector<TypedWord>& words, std::string& trouble) {
    std::vector<std::string> paths;
    for (const TypedWord& word : words) {
        if (!word.wild) {
            paths.push_back(word.text);
            continue;
        }
        glob_t found{};
        int r = glob(word.pattern.c_str(), 0, nullptr, &found);
        if (r == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) paths.push_back(found.gl_pathv[i]);
        globfree(&found);
        if (r != 0) {
            trouble = "nothing matches " + quoted(word.text);
            return std::nullopt;
        }
    }
    return paths;
}

namespace {
// Where the last word of the line starts: after the last blank that no
// quote or backslash protects.
size_t last_word_start(const std::string& line) {
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\\') {
            ++i;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ' ' || c == '\t') {
            start = i + 1;
        }
    }
    return start;
}

bool needs_quotes(const std::string& text) {
    return text.find_first_of(" \t'\"\\*?[]$`!#&;|<>(){}~") != std::string::npos;
}

// The completed name as the line shows it: in single quotes where it needs
// them, the quote left open while the name may go on (`ends` false), a
// blank after a name that ends the word.
std::string as_typed(const std::string& done, bool ends) {
    std::string word = needs_quotes(done) ? sh_quote(done.c_str()) : done;
    if (ends) return word + ' ';
    if (needs_quotes(done)) word.pop_back();
    return word;
}
}  // namespace

std::string complete_last_word(const std::string& line) {
    size_t start = last_word_start(line);
    std::string home = home_directory();
    // "~" alone is the home folder, completed as any one folder is.
    if (line.compare(start, std::string::npos, "~") == 0 && !home.empty())
        return line.substr(0, start) + as_typed(home.back() == '/' ? home : home + "/", false);
    std::string trouble;
    std::optional<std::vector<TypedWord>> words = typed_words(line.substr(start), trouble);
    if (!words && line.find_first_of("'\"", start) != std::string::npos) {
        // A quote the word opened and Tab closes.
        char quote = line[line.find_first_of("'\"", start)];
        words = typed_words(line.substr(start) + quote, trouble);
    }
    if (!words || words->size() > 1 || (words->size() == 1 && (*words)[0].wild)) return line;
    std::string typed = words->empty() ? std::string() : (*words)[0].text;
    Completion found = complete_path(typed, false);
    if (found.names.empty()) return line;
    std::string done = found.folder + found.shared;
    struct stat st {};
    bool one_folder = found.names.size() == 1 && stat(done.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (one_folder) done += '/';
    // A single file ends the word: the next name may follow.
    return line.substr(0, start) + as_typed(done, found.names.size() == 1 && !one_folder);
}
