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

// Every command runs in a process group of its own.  A hangup, a SIGTERM or a
// Ctrl+C that comes while it runs (see stop_signals.h) ends that group: first
// SIGTERM, then SIGKILL for what is still there after a second.

// Runs the line on the terminal, which it gets for its own while it runs (a
// viewer reads keys), and waits for it; gives its exit status (-1 when it
// could not run or was ended).
int run_shell(const char* line);

struct ShellRun {
    int status = -1;         // the exit status, 128 + the signal, -1 when it could not run or was ended
    bool cancelled = false;  // ended by vm: asked to stop, a signal, or it wanted the terminal
    std::string last_line;   // the last line it wrote that holds more than blanks
    std::string why_ended;   // for a cancelled command, in words
    std::string output;      // all it wrote (controls masked), when asked for, up to output_kept bytes
};
constexpr size_t output_kept = 16 << 20;

// What a command that is handed a password reads: `input`, when not -1,
// becomes its standard input in place of /dev/null; `terminal`, when not
// -1, is a pseudo-terminal's slave that becomes its controlling terminal,
// in a session of its own.  `output`, when given, sees all it writes.
struct ChildSide {
    int input = -1;
    int terminal = -1;
    std::function<void(const char*, size_t)> output;
};

// Runs the line with its standard output and error through a pipe, copied to
// our standard output as it comes, and keeps its last line for a message.
// Its standard input is /dev/null and the terminal stays vm's: a command that
// stops to read or set the terminal is ended.  `keep_going`, when given, is
// asked at least every 100 ms while the command runs; when it says false the
// command is ended.  Stops reading when the command has ended, even if
// something it started keeps the pipe open.
// With `keep_output`, all it wrote is kept in `output` too.
ShellRun run_shell_echoed(const char* line, const std::function<bool()>& keep_going = {}, bool keep_output = false,
                          const ChildSide& side = {});
