#include "archiver/command_available.h"

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/tones.h"

bool command_available(int32_t kind, int command, std::string& trouble) {
    if (has_template(kind, command)) return true;
    sound_unavailable_tones();
    trouble = kind >= 0 && kind < kind_count
                  ? std::string("no ") + command_word(command) + " command is defined for " + kind_names[kind] + " archives"
                  : "the file is no archive vm knows";
    // "--- REASON" (a blank after the dashes, no placeholder) says in
    // words why there is none.
    size_t index = static_cast<size_t>(kind * commands_per_kind + command - kw_add);
    if (kind >= 0 && kind < kind_count && index < CommandTable.size()) {
        std::string given(CommandTable[index].c_str(), static_cast<size_t>(CommandTable[index].length()));
        size_t begin = given.find_first_not_of(" \t", 3);
        std::string reason = begin == std::string::npos || begin == 3 ? std::string() : given.substr(begin);
        while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\t')) reason.pop_back();
        if (!reason.empty() && reason != "Not avalaible ---" && reason.find('%') == std::string::npos) trouble = reason;
    }
    // A compressed stream is written whole: no archiver takes one entry out of it.
    if (command == kw_delete && (compressed_archive(kind) || (kind >= kind_gz && kind <= kind_zst)))
        trouble = std::string("Delete is not offered for ") + kind_names[kind] +
                  " archives: no archiver removes an entry from a compressed stream";
    return false;
}
