// vmlist's lines for scripts: a name holding a line break would split its
// line, so such a name is written with escapes.
#pragma once

// When the name from `name` to `end` holds a newline or a carriage return,
// writes it again in place with "\n", "\r" and "\\" for those bytes and the
// backslash (the buffer must have room for the name twice over); any other
// name is left as it is.  Gives the name's new end.
char* escape_name_breaks(char* name, char* end);
