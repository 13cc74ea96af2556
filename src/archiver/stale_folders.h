// Private folders that a vm left behind when it was killed or crashed.
#pragma once

#include <string>

// Removes, from `dir` itself (not below it), each private folder of a vm
// process that is gone: a real folder named `.vm-PID-XXXXXX`, owned by the
// user, holding the mark that names that PID, where no process of that id
// is alive.  Nothing else is touched.  Gives the count removed.
int remove_stale_private_folders(const std::string& dir);
