// The password prompt over the key bar: what is typed goes straight into a
// Password (never into a string of the screen) and shows as one '*' a
// character; Backspace takes one back, Enter gives it, Esc cancels.  F11
// forgets the password held.
#pragma once

#include <string>

#include "archiver/command_outcome.h"

class ABM;

class PasswordPrompt {
public:
    explicit PasswordPrompt(ABM& abm) : abm(abm) {}
    // Asks, with `note` beside it, and keeps what is typed as the password
    // held; false when Esc cancelled.
    bool ask(const std::string& note);
    // F11: the password held is wiped.
    CommandOutcome forget();

private:
    ABM& abm;
};
