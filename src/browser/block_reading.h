// The rest of the browser's list read in blocks of entries on several
// threads, once the browser's own walk has read the first screen: one thread
// finds where each block starts (BlockPlaces), others walk the blocks with
// walkers of their own, and the browser takes the blocks done, in order,
// between its keys.  What it takes is what the one walk would have made:
// each entry's place and first byte, the totals, the damage, the names' guess.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/block_places.h"
#include "browser/entry_list.h"

// The first byte of the name the list shows for the entry `a` decoded last:
// a Unicode path stands for the stored name.
inline uint8_t shown_first_byte(const ArcBrowser& a) {
    std::string_view stored = a.stored_name();
    char first = !a.entry_unicode_path.empty() ? a.entry_unicode_path.front() : stored.empty() ? '\0' : stored.front();
    return static_cast<uint8_t>(first);
}

class BlockReading {
public:
    using Clock = std::chrono::steady_clock;

    // The rest of the walk of `a`, which began at `origin` with the list's
    // first entry and has read `read` entries since.  The blocks count from
    // `origin`; the first taken is the first that begins at or after `read`.
    BlockReading(ArcBrowser& a, const BlockSettings& settings, ArcBrowser::WalkPlace origin, size_t read);
    // Stops the threads and waits for them.
    ~BlockReading();
    BlockReading(const BlockReading&) = delete;
    BlockReading& operator=(const BlockReading&) = delete;

    // False when the file cannot be opened again or no thread can start:
    // the one walk goes on.
    bool start();
    // The entry the first block taken begins with: the walk of `a` reads the
    // entries before it itself.
    size_t first_entry() const { return first_block * entries; }

    enum class Taken {
        More,    // the blocks go on
        Done,    // the directory has ended
        WalkOn,  // the walk of `a` goes on from where the blocks taken ended
    };
    // Appends the blocks done to `items` in order, and what their walks
    // added up to the totals of `a`, until `until` (waiting until then for
    // the next).  A block that does not begin where the one before ended,
    // or ends before its entries do, is not taken: WalkOn, `a` placed there.
    Taken take(EntryList& items, Clock::time_point until);

private:
    // A block's entries as EntryList::append takes them.
    struct Entries {
        std::vector<uint64_t> positions;
        std::vector<uint8_t> first_bytes;
    };
    struct Block {
        ArcBrowser::WalkPlace start;
        bool last = false;  // the walk ends in this block
        bool ready = false;
        Entries walked;
        ArcBrowser::WalkPlace end;    // where its walk stopped
        bool ended_early = false;     // fewer entries than a block holds, yet not the last
        ArcBrowser::WalkTotals totals;
        CodePageGuess guess;  // of the block's names alone
        // The guess of the block's names up to the one where its walk fixed
        // folder_page(), when it did.
        std::optional<CodePageGuess> separator_guess;
    };

    bool publish(const ArcBrowser::WalkPlace& place, bool last);
    void walk_blocks(ArcBrowser& w);
    void walk(ArcBrowser& w, Block& b);
    void add_to(ArcBrowser& a, const Block& b) const;
    void stop();

    ArcBrowser& a;
    size_t entries;  // in a block
    unsigned threads;
    // Blocks walked ahead of those taken: what bounds the memory, and room
    // for the walkers while the browser's thread waits for a core.
    size_t window;
    ArcBrowser::WalkPlace origin;
    size_t first_block;

    std::mutex m;
    std::condition_variable work;  // a block to walk, room in the window, or the end
    std::condition_variable done;  // the block the browser waits for
    std::deque<Block> blocks;      // references stay valid as it grows
    bool places_done = false;
    bool stopping = false;
    std::atomic<bool> abandoned{false};  // a walker leaves its block unfinished
    size_t walked_next = 0;              // the next block a walker takes
    size_t taken = 0;                    // the next block the browser takes
    std::vector<Entries> spare;
    std::optional<ArcBrowser::WalkPlace> reached;  // where the blocks taken ended

    std::vector<std::unique_ptr<ArcBrowser>> walkers;
    std::unique_ptr<BlockPlaces> places;
    std::vector<std::thread> started;
};
