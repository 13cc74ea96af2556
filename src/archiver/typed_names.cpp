#include "archiver/typed_names.h"

#include <glob.h>

#include "archiver/message_text.h"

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
        in_word = true;
        if (c == '\\') {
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
