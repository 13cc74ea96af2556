// Hands a password to one run of an archiver, unseen by anyone else: never
// on its command line or in its environment.  "stdin": the password and a
// newline wait in a pipe that is the archiver's standard input.  "tty": the
// archiver runs with a pseudo-terminal of vm's as its controlling terminal,
// echo off, and vm answers its prompt there.  What the archiver says tells
// a wrong password from a damaged entry.
#pragma once

#include <functional>
#include <string>

#include "archiver/definitions.h"
#include "archiver/password.h"
#include "archiver/shell.h"

class SecretInput {
public:
    SecretInput(PasswordForm::Way way, const Password& password);
    ~SecretInput();
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;

    // The pipe or the pseudo-terminal was made.
    bool ready() const { return made; }
    // What the archiver's process gets; its output is read for the verdict.
    ChildSide side();
    // To be asked while the archiver runs: answers its prompt on the
    // pseudo-terminal, then asks `keep_going`.  False (the run is ended)
    // when the archiver asks again: the password was wrong.
    std::function<bool()> watch(const std::function<bool()>& keep_going);
    // After the run: the archiver said that the password was wrong, or that
    // the data are damaged.  A password that an archiver has taken before
    // (`proven`) makes words that may mean either say "damaged".
    bool wrong() const;
    bool damaged() const;
    // What the archiver wrote on the pseudo-terminal (controls masked, up to
    // output_kept bytes): an archiver that talks only to a terminal (unar,
    // lsar, given it as their input and output) says it all there.
    std::string terminal_output() const;
    // After the run: takes what is still waiting on the pseudo-terminal.
    void read_rest() { read_terminal(); }

private:
    void answer_prompt();
    void read_terminal();
    void take_prompt(const char* data, size_t size);
    bool terminal_read_waiting() const;
    void take_words(const char* data, size_t size);

    const Password& password;
    bool made = false;
    int child_input = -1;  // the pipe's reading end, or the pseudo-terminal's slave
    int master = -1;
    bool asked_again = false;
    bool prompt_waiting = false;  // the archiver's last words asked for the password
    int answers = 0;              // written since it asked
    std::string prompt;  // what the archiver wrote since the last answer
    std::string on_terminal;
    std::string tail;    // the end of its output, folded to lower case
    bool sure_wrong = false, maybe_wrong = false, said_damaged = false;
};
