#include "browser/cut_entry.h"

#include "archiver/message_text.h"

std::string cut_entry_note(uint64_t position, uint64_t cut_position, uint64_t damaged_at, bool in_stream) {
    if (position != cut_position) return std::string();
    return "the entry is cut, damaged at byte " + std::to_string(damaged_at) + (in_stream ? " of the unpacked stream" : "");
}

std::string command_message(const std::string& command, const std::string& name, const std::string& note,
                            const std::string& trouble) {
    if (note.empty() && trouble.empty()) return std::string();
    std::string said = note.empty() ? trouble : trouble.empty() ? note : note + "; " + trouble;
    return command + " " + quoted(name) + ": " + said;
}
