// Pieces of the one-line messages that say what a command could not do.
#pragma once

#include <cstdint>
#include <string>

// The text with every control byte shown as "?", so that it stays on one
// line and cannot drive the terminal.
std::string printable(const std::string& text);
// A name for a message: printable, between backquotes.
std::string quoted(const std::string& name);
// A count with its thousands grouped: "12,345".
std::string grouped(int64_t n);
// A count and the word for it: "1 file", "2,000 files".
std::string counted(int64_t n, const char* one, const char* many);
// The program a command line runs, for a message: its first word, without
// the folder.
std::string program_of(const std::string& line);
