// One run of an archiver's command line that may hand it the password: the
// one held for the archive, else the user's, through the kind's way (never
// on the command line), asked again after a wrong one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archiver/password.h"
#include "archiver/shell.h"
#include "text/str.h"

// A command gets this many runs with a password, each after a wrong one.
constexpr int password_tries = 3;

// What a run handing the password came to.
struct HandedRun {
    ShellRun run;
    bool damaged = false;     // the archiver says the encrypted data are damaged
    std::string on_terminal;  // what it wrote on the pseudo-terminal
};

// Puts the kind's password words into the template's %w for a run that
// hands the password, and nothing for one that does not.
void fill_password_words(str& line, int32_t kind, bool handing);

class PasswordRun {
public:
    // Asks the user for the password, with a note (why it asks again)
    // beside the prompt; false when the user cancelled.
    using Ask = std::function<bool(const std::string& note)>;

    // `trouble`, `cancelled` and `refused` are where the run tells how it
    // ended: the runner's own, which its callers read.
    PasswordRun(int32_t kind, int rar_format, Password& password, const Ask& ask, std::string& trouble,
                bool& cancelled, bool& refused)
        : kind(kind), trouble(trouble), cancelled(cancelled), refused(refused), rar_format(rar_format),
          password(password), ask(ask) {}

    // Runs the line, handing the archiver the password when `handing`; a
    // wrong one is asked again, `tries` runs at most (0: until the user
    // gives up).  False, with `trouble`, when no password was had; the
    // run's own end is for the caller to judge.
    bool run(const std::string& line, bool handing, const std::function<bool()>& keep_going, bool keep_output,
             int tries, HandedRun& handed);
    // The line's archiver cannot decrypt what this archive encrypts.
    bool undecryptable(const std::string& line) const;
    // A command line over the whole archive at `archive` (test, list) from
    // its template: %a the archive's path, %w the password's words when
    // `handing`.  Empty, with `trouble`, when %a is missing or cannot be
    // put in.
    std::string whole_archive_line(const str& model, const char* what, bool handing, const std::string& archive);

    const int32_t kind;
    std::string& trouble;
    bool& cancelled;
    bool& refused;

private:
    // Has a password for the next run: the one held, else the user's.
    // False, with `trouble`, when the kind's archiver takes none unseen or
    // the user cancelled.  `note` says why it is asked again.
    bool take_password(const std::string& program, const std::string& note);

    const int rar_format;
    Password& password;
    const Ask& ask;
};
