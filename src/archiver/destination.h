// The folder that Unpack to puts files in: the user's typing completed to a
// folder's name, and the folder made when it is missing.
#pragma once

#include <string>

// `typed` with its last part completed as far as the folders there agree:
// a folder's whole name and "/" when only one begins so, the part they all
// share when several do, `typed` itself when none does.  Names that begin
// with "." count only when the part does.
std::string complete_folder(const std::string& typed);

// What stands at the path: a folder, nothing, or something else.
enum class DestinationState { Folder, Missing, NotAFolder };
DestinationState destination_state(const std::string& path);

// Makes the folder and the missing ones above it; false, with errno, when
// one cannot be made.
bool make_folders(const std::string& path);
