// An archive whose directory is encrypted (7z -mhe): vm cannot read its
// headers, so its archiver lists them, handed the password as an extract
// is, and vm reads the entries from that listing.
#pragma once

#include "archiver/progress.h"

class ArcBrowser;
class PasswordRun;

class EncryptedDirectory {
public:
    // `archive` takes the entries listed; `run` hands the archiver the
    // password and tells how the listing ended.
    EncryptedDirectory(ArcBrowser& archive, PasswordRun& run) : archive(archive), runner(run) {}

    // Lists the archive by the kind's "list" command, handed the password
    // (asked for when none is held, and again after a wrong one until the
    // user gives up).  False, with the run's trouble, when it could not be
    // listed.
    bool list(const Progress& progress = {});

private:
    ArcBrowser& archive;
    PasswordRun& runner;
};
