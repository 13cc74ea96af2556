// Delete (F8): asks first, naming what goes; deletes on a copy of the
// archive that replaces it only when it checks right; reads the list again
// with the bar where it stood.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/command_outcome.h"
#include "browser/list_model.h"

class ABM;

class DeleteCommand {
public:
    explicit DeleteCommand(ABM& abm) : abm(abm) {}
    CommandOutcome run();

private:
    // A row of the folder view as the list read again finds it: by its
    // entry's name or its folder's path.
    struct RowName {
        RowKind kind = RowKind::Up;
        std::string name;
    };
    // Asks, naming what goes; true when the user said delete.
    bool asked(const std::vector<int32_t>& targets);
    CommandOutcome remove_one();
    CommandOutcome remove_many(const std::vector<int32_t>& indexes);
    // The row the bar is on, or the next one that stays when those entries
    // go (else the one before); only in the folder view.
    RowName row_left_after(const std::vector<int32_t>& going);
    // Where that row is now; 0 when it is not there.
    int32_t row_named(const RowName& kept);

    ABM& abm;
};
