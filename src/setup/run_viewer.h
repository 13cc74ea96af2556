#pragma once

#include <string>

// Runs the configured viewer on the file, which it gets as one argument, and
// waits for it.
void run_viewer(const std::string& file);
