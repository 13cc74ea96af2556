// Which entries Unpack and Delete act on.  Until entries can be marked and
// folders opened, that is the selected entry, from the top of the archive.
#include "browser/abm.h"

std::vector<int32_t> ABM::command_targets() { return {current}; }

std::string ABM::shown_folder() const { return std::string(); }
