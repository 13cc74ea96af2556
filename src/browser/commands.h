// The commands of the list carried out: the refusals that stand for every
// command (an empty list, data outside the file, an encrypted directory not
// yet listed), then the command's own part, with the signals held off while
// it runs.
#pragma once

#include <string>

#include "archiver/command_outcome.h"
#include "browser/keys.h"

class ABM;

CommandOutcome carry_out(ABM& abm, BrowserCommand command);

// Folders that a vm killed before it could clean up left where commands run:
// the view directory, beside the archive, the current directory.
void remove_stale_folders(const std::string& archive);
