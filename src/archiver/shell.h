// The command processor: /bin/sh -c LINE, waited for.
#pragma once

#include <string>

// The value as one single-quoted sh word: no byte of it can end the command,
// start another one or redirect.
std::string sh_quote(const char* value);

// Runs the line and waits for it; gives its exit status (-1 when it could not run).
int run_shell(const char* line);

// Hooks called around each external program, so that a full-screen front end
// can give the terminal back and take it again.
struct ShellHooks {
    void (*before)() = nullptr;
    void (*after)() = nullptr;
};
void set_shell_hooks(ShellHooks hooks);
