// Unpack to (Shift+F5) and Unpack all to (Shift+F6): the folder asked for on
// a prompt line first, filled with the current directory; Tab completes a
// folder's name, and a folder that is not there is made after a question.
#pragma once

#include <optional>
#include <string>

#include "archiver/command_outcome.h"

class ABM;
class UnpackCommand;

class UnpackTo {
public:
    UnpackTo(ABM& abm, UnpackCommand& unpack) : abm(abm), unpack(unpack) {}
    // `whole`: every entry, else the targets as Unpack takes them.
    CommandOutcome run(bool whole);

private:
    // The folder, absolute, that the user named (and that is there, made
    // after a question when it was not); else the outcome that says why none.
    CommandOutcome ask_destination(std::string& destination);

    ABM& abm;
    UnpackCommand& unpack;
};
