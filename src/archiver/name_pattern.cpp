/*
 * Escapes a name byte by byte, the leading-character rule applying at index 0 only: "-a*b" becomes
 * "\-a\*b", while "a-b" stays unchanged.
 */
#include "archiver/name_pattern.h"

std::string exact_pattern(const std::string& name) {
    std::string pattern;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool special = c == '*' || c == '?' || c == '[' || c == ']' || c == '\\';
        if (special || (i == 0 && (c == '-' || c == '+' || c == '/'))) pattern += '\\';
        pattern += c;
    }
    return pattern;
}
