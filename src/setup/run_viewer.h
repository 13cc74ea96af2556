#pragma once

#include <string>

// Runs the configured viewer on the file, which it gets as one argument (as
// "./NAME" when the name begins with "-" or "+"), and waits for it.  Gives
// the viewer's exit status, -1 when there is no viewer to run.
int run_viewer(const std::string& file);
