// The command processor: /bin/sh -c LINE, waited for.
#pragma once

#include <functional>
#include <optional>
#include <string>

// The value as one single-quoted sh word: no byte of it can end the command,
// start another one or redirect.
std::string sh_quote(const char* value);

// The value written so that, put into `line` at `at`, sh takes it as plain
// text: one single-quoted piece, closing and reopening a quote that is open
// there.  Nothing where no writing can make it plain text (inside a command
// substitution or a here-document, in a comment, after a line joined by a
// backslash, right after a backslash or '$').
std::optional<std::string> sh_word_at(const std::string& line, size_t at, const char* value);

// Runs the line and waits for it; gives its exit status (-1 when it could not run).
int run_shell(const char* line);

struct ShellRun {
    int status = -1;        // the exit status, 128 + the signal, -1 when it could not run
    std::string last_line;  // the last line it wrote that holds more than blanks
    bool cancelled = false; // keep_going said no and the command was ended
};

// Runs the line with its standard output and error through a pipe, copied to
// our standard output as it comes, and keeps its last line for a message.
// Stops reading when the command has ended, even if something it started
// keeps the pipe open.  Given `keep_going`, the command runs in its own
// process group with no keyboard, `keep_going` is asked at least every
// 100 ms, and when it says no the group is ended.
ShellRun run_shell_echoed(const char* line, const std::function<bool()>& keep_going = {});
