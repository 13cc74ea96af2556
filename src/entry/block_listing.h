// A listing whose entries are decoded and written in blocks on several
// threads: one walker finds where each block starts (the headers' lengths
// alone), others decode the blocks and write their lines, and the blocks
// go out in order as they are done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "archive/block_places.h"
#include "entry/entry_lines.h"

class ArcBrowser;

struct BlockOutcome {
    bool done = false;    // every entry was listed, the totals are in the archive
    int64_t written = 0;  // else: the lines written, of the first entries
};

// Lists the entries of `a` (just detected) in blocks when its kind and size
// allow, each line as `lines` writes it, handing each block's text to
// `write` in order.  When not done, the walk from the start must list the
// rest: the entries from `written` on (the names' guess turned to a code
// page that the walk must guess first, or a block did not end where the
// next began).
BlockOutcome list_in_blocks(ArcBrowser& a, const EntryLines& lines, const BlockSettings& settings,
                            const std::function<void(const LineBlock&)>& write);
