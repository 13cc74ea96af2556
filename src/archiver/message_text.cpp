/*
 * Formats names, counts and program names for messages that must stay on one line.
 */
#include "archiver/message_text.h"

#include "archiver/private_folder.h"

std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

std::string quoted(const std::string& name) { return "`" + printable(name) + "`"; }

std::string grouped(int64_t n) {
    std::string digits = std::to_string(n), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains, but not straight after a minus
        // sign: -1234 gives "-1,234" and -123 stays "-123".
        if (i && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string counted(int64_t n, const char* one, const char* many) { return grouped(n) + " " + (n == 1 ? one : many); }

std::string program_of(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return "the command";
    size_t end = line.find_first_of(" \t", start);
    return printable(base_name(line.substr(start, end == std::string::npos ? end : end - start)));
}
