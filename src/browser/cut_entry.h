// An entry that a damaged archive cuts off: its header lies where the walk
// found the damage, so no archiver can give it whole.
#pragma once

#include <cstdint>
#include <string>

// What a command's message says of the entry at `position`: that it is
// cut (it is the entry at `cut_position`), where the archive is damaged at
// `damaged_at` (of the unpacked stream, `in_stream`), or nothing when it is
// whole.  The command itself runs as for any entry.
std::string cut_entry_note(uint64_t position, uint64_t cut_position, uint64_t damaged_at, bool in_stream);
// The message of a command on an entry: "View `name`: " and the note, then
// the trouble; empty when neither says anything.
std::string command_message(const std::string& command, const std::string& name, const std::string& note,
                            const std::string& trouble);
// What a command says, before running anything, on an archive whose
// entries' data lie outside the file (its directory alone is there): the
// command ("View", "Unpack", "Delete", or "Unpack all" with no name).
std::string outside_file_refusal(const std::string& command, const std::string& name);
