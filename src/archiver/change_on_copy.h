// Delete and Add, all or nothing: the archiver works on a copy of the
// archive in a private folder beside it, and the copy takes the archive's
// place, by rename, only when vm's own reader lists it as the archive less
// exactly the entries asked for (or with exactly the files added).  Whatever
// else the archiver leaves (backups, temporary files) goes with the folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archiver/progress.h"

class ArcBrowser;

struct ChangeOnCopy {
    const char* what = "";  // "delete", "add": for the messages
    int64_t all = 0;        // entries, for the progress
    std::string first;
    // Makes what the archiver needs inside the private folder and gives
    // the folder it runs in; empty, with the trouble, when it cannot.
    std::function<std::string(const std::string& folder)> prepare;
    // Runs the archiver on the copy; the trouble says when it failed.
    std::function<void(const std::string& copy)> run;
    // What is wrong with the copy, in words; empty when it may replace the archive.
    std::function<std::string(const std::string& archive, const std::string& copy,
                              const std::function<bool()>& keep_going)>
        check;
    // The archiver removed the copy (as arj removes an archive it emptied):
    // what is wrong with removing the archive too, in words; empty when it
    // may go.  Unset, an archive the archiver left out is wrong.
    std::function<std::string(const std::string& archive)> emptied;

    // Makes the change on a copy of the archive `opened` (read for its
    // path, kind and the program before it); `progress` is asked during the
    // copy and the check, and `cancelled` set when it says no.  False, with `trouble`,
    // when the archive was left as it was.
    bool make(const ArcBrowser& opened, const Progress& progress, std::string& trouble, bool& cancelled) const;
};
