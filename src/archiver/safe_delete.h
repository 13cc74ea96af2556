// Delete: the archiver removes the entries from a copy of the archive (see
// change_on_copy.h), which replaces the archive only when it lists as the
// archive less exactly those entries.
#pragma once

#include <vector>

#include "archiver/delete_check.h"
#include "archiver/progress.h"

class ArcBrowser;
class ArcManager;

class SafeDelete {
public:
    // `manager` runs the kind's delete command and is told how it ended.
    explicit SafeDelete(ArcManager& manager) : manager(manager) {}

    // Deletes the entries (in the order of the walk) on one copy; then
    // reads the archive's kind afresh.  1 when they were deleted.
    int run(const std::vector<DeleteTarget>& targets, const Progress& progress = {});

    // The targets take an encrypted entry out of a block that keeps
    // another, and the kind's archiver reads the password on its standard
    // input: it then unpacks and packs that block again.
    static bool repacks_encrypted_block(const ArcBrowser& archive, const std::vector<DeleteTarget>& targets);

private:
    // The delete on a private copy; false, with the trouble, when the
    // archive was left as it was.
    bool on_copy(const std::vector<DeleteTarget>& targets, const Progress& progress);

    ArcManager& manager;
};
