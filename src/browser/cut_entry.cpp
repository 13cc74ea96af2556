/*
 * Puts together the sentences that commands show about damaged entries and about data outside the
 * file, from the arguments alone and with no state kept.
 */
#include "browser/cut_entry.h"

#include "archiver/message_text.h"

std::string cut_entry_note(uint64_t position, uint64_t cut_position, uint64_t damaged_at, bool in_stream) {
    if (position != cut_position) return std::string();
    return "the entry is cut, damaged at byte " + std::to_string(damaged_at) + (in_stream ? " of the unpacked stream" : "");
}

std::string command_message(const std::string& command, const std::string& name, const std::string& note,
                            const std::string& trouble) {
    if (note.empty() && trouble.empty()) return std::string();
    // The "; " appears only between two parts that both say something.
    std::string said = note.empty() ? trouble : trouble.empty() ? note : note + "; " + trouble;
    return command + " " + quoted(name) + ": " + said;
}

std::string outside_file_refusal(const std::string& command, const std::string& name) {
    // A command other than View or Delete gets the unpacking words, "Unpack all" included.
    std::string outcome = command == "View" ? "nothing was run" : command == "Delete" ? "nothing was changed"
                                                                                       : "nothing was unpacked";
    // An empty name stands for the whole archive and selects the plural.
    if (name.empty()) return command + ": the entries' data lie outside the file; " + outcome;
    return command + " " + quoted(name) + ": the entry's data lie outside the file; " + outcome;
}
