#pragma once

#include <string>

// Runs the configured viewer on the file, which it gets as one argument (as
// "./NAME" when the name begins with "-" or "+"), and waits for it.
void run_viewer(const std::string& file);
