// vmlist's lines for scripts: a name holding a line break would split its
// line, so such a name is written with escapes.
#pragma once

#include <cstddef>

// The entry line from `line` to `end` has its name after the fifth comma.
// When the name holds a newline or a carriage return, writes it again in
// place with "\n", "\r" and "\\" for those bytes and the backslash (the
// buffer must have room for the name twice over); any other name is left
// as it is.  Gives the line's new end.
char* escape_name_breaks(char* line, char* end);
