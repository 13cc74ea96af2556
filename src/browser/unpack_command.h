// Unpack (F5) and Unpack all (F6): the targets extracted into a private
// folder, then moved where they go once the user has said what becomes of
// files of their names that are there already.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/command_outcome.h"

class ABM;

class UnpackCommand {
public:
    explicit UnpackCommand(ABM& abm) : abm(abm) {}
    // The targets into the current directory ("."), or into a folder given
    // by its path: the selected entry by its last name, many below the
    // folder shown.
    CommandOutcome unpack(const std::string& destination = ".");
    // Every entry, with its path, into a new folder named after the
    // archive in the current directory.
    CommandOutcome unpack_all();
    // Every entry, with its path, into `destination`.
    CommandOutcome unpack_all_into(const std::string& destination);

private:
    // The indexes' entries with their paths below `strip`, into
    // `destination`; `where` names that for the message.
    CommandOutcome unpack_many(const std::vector<int32_t>& indexes, const std::string& strip,
                               const std::string& destination, const std::string& where);
    // What a message adds for files named by their stored bytes.
    std::string stored_bytes_note(bool many) const;

    ABM& abm;
};
