// Pieces of the one-line messages that say what a command could not do.
#pragma once

#include <string>

// The text with every control byte shown as "?", so that it stays on one
// line and cannot drive the terminal.
std::string printable(const std::string& text);
// A name for a message: printable, between backquotes.
std::string quoted(const std::string& name);
