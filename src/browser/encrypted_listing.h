// An archive whose directory is encrypted: the password is asked for before
// anything is listed, and the archiver lists the entries with it.  Esc
// leaves the list empty, and Enter asks again.
#pragma once

#include "archiver/command_outcome.h"

class ABM;

class EncryptedListing {
public:
    explicit EncryptedListing(ABM& abm) : abm(abm) {}
    // Lists the archive through its archiver, the password asked for first.
    CommandOutcome list();
    // Delete and Add of an archive listed so are refused: true, with the message.
    bool refuse_change(const char* command);

private:
    ABM& abm;
};
