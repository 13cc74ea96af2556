// Text from outside (stored names, what an archiver prints) made safe to
// write to a terminal: nothing in it can drive the terminal.
#pragma once

#include <cstddef>

// In place: the C0 controls and DEL, and the C1 controls (0x9B is a CSI),
// whether a byte of their own or written in UTF-8, become "?" (one for each
// byte); the bidirectional controls, which turn the text around it, become
// U+FFFD as on the screen (U+061C, two bytes long, becomes "??").  With
// `keep_lines`, line feeds, carriage returns and tabs stay.
void mask_terminal_controls(char* from, char* to, bool keep_lines = false);

// How many bytes at the end of the text may begin a UTF-8 sequence that the
// next piece of a stream completes (0 to 3): a piece is masked less those.
size_t incomplete_utf8_tail(const char* from, const char* to);
