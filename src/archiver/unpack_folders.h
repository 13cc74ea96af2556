// The folders of an unpack: made below the destination without passing a
// link, and moved there whole when nothing of theirs is there yet.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "archiver/unpack.h"

// The folder of `relative` below the open folder `at`, made where missing
// and never reached through a link; -1 when it cannot be had.
int open_folder_below(int at, const std::string& relative);

// A later vm would take a folder of that name for one of its own private
// folders: such a name is never landed, at any depth.
bool names_private_folder(const std::string& target);

// The mode a file leaves the private folder with: what the archive stored,
// less setuid, setgid and sticky and less what the user's umask takes away.
mode_t users_mode(mode_t arrived, mode_t umask_bits);

// Moves whole, with one rename, each folder of the private tree that holds
// only items' files (and the stored folders asked for), all bound for one
// folder that is not at the destination, and that no other item lands in.
// The files take users_mode first and the folders the mode a folder made
// there would have.  A folder whose rename fails (something of its name
// came meanwhile, another file system) is left for the moves one file at a
// time.  Counts what landed in `result`; true at each item moved so.
std::vector<bool> move_whole_folders(const UnpackPlan& plan, int top, mode_t umask_bits, UnpackResult& result);
