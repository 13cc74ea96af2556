#include "archiver/message_text.h"

std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return shown;
}

std::string quoted(const std::string& name) { return "`" + printable(name) + "`"; }
