// The command processor: /bin/sh -c LINE, waited for.
#pragma once

#include <string>

// The value as one single-quoted sh word: no byte of it can end the command,
// start another one or redirect.
std::string sh_quote(const char* value);

// Runs the line and waits for it; gives its exit status (-1 when it could not run).
int run_shell(const char* line);
