#include "entry/block_listing.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/block_places.h"

namespace {
bool same_place(const ArcBrowser::WalkPlace& a, const ArcBrowser::WalkPlace& b) {
    return a.offset == b.offset && a.records_left == b.records_left;
}

// One block of entries: where its walk starts, found by the walker of the
// places, then what its own walker made of it.
struct Block {
    size_t index = 0;
    ArcBrowser::WalkPlace start;
    bool last = false;  // the walk ends in this block
    bool ready = false;
    LineBlock text;
    int64_t lines = 0;
    ArcBrowser::WalkPlace end;  // where its walk stopped
    bool ended_early = false;   // fewer entries than a block holds, yet not the last
    bool high = false;          // the names' guess met a byte above 0x7F: the lines stop before that entry
    ArcBrowser::WalkTotals totals;
    CodePageGuess guess;  // of the block's names (the first block's, or each in a pass of the guess)

    void clear_result() {
        ready = ended_early = high = false;
        lines = 0;
    }
};

// What a pass over the blocks makes of each: the lines, or (while the
// names' code page is guessed from names beyond ASCII) the guess alone.
enum class Pass { Lines, Guess };

class BlockRun {
public:
    BlockRun(ArcBrowser& a, const BlockSettings& settings) : a(a), entries(settings.entries), threads(settings.threads) {
        window = settings.threads + 2;
    }

    BlockOutcome run(const EntryLines& lines, const std::function<void(const LineBlock&)>& write) {
        // Every walker opens the file for itself, before anything is written.
        BlockPlaces places(a, entries);
        std::vector<std::unique_ptr<ArcBrowser>> walkers;
        for (unsigned i = 0; i < threads; ++i) {
            walkers.push_back(a.block_walker());
            if (!walkers.back()) return {};
        }
        if (!places.start([this](const ArcBrowser::WalkPlace& place, bool last) { return publish(place, last); }))
            return {};
        BlockOutcome outcome = passes(walkers, lines, write);
        {
            std::lock_guard<std::mutex> lock(m);
            abandon = true;
        }
        places.join();
        return outcome;
    }

private:
    // The lines from the first block on; where a name beyond ASCII makes
    // the guess count, the guess over the blocks from that one to the end,
    // then their lines in the code page guessed.
    BlockOutcome passes(std::vector<std::unique_ptr<ArcBrowser>>& walkers, const EntryLines& lines,
                        const std::function<void(const LineBlock&)>& write) {
        BlockOutcome outcome;
        size_t high_block = 0;
        int64_t high_lines = 0;
        if (!pass(Pass::Lines, 0, 0, walkers, lines, write, outcome, high_block, high_lines)) return outcome;
        if (outcome.done) return outcome;
        // As the walk on one thread: the names from the first beyond ASCII
        // are printed once every name has been guessed from.
        if (!pass(Pass::Guess, high_block, 0, walkers, lines, write, outcome, high_block, high_lines)) return outcome;
        for (auto& w : walkers) {
            w->guess_names = false;
            w->split_backslashes = true;
            w->names_guess = a.names_guess;
        }
        guess_fixed = true;
        pass(Pass::Lines, high_block, high_lines, walkers, lines, write, outcome, high_block, high_lines);
        return outcome;
    }

    // One pass from block `first`, the first `skip` entries of it not
    // printed; false when the blocks did not follow one another.
    bool pass(Pass kind, size_t first, int64_t skip, std::vector<std::unique_ptr<ArcBrowser>>& walkers,
              const EntryLines& lines, const std::function<void(const LineBlock&)>& write, BlockOutcome& outcome,
              size_t& high_block, int64_t& high_lines) {
        {
            std::lock_guard<std::mutex> lock(m);
            for (size_t i = first; i < blocks.size(); ++i) blocks[i].clear_result();
            this_pass = kind;
            first_block = first;
            skipped_lines = skip;
            taken = written = first;
            stop = false;
        }
        std::vector<std::thread> started;
        try {
            for (auto& w : walkers) started.emplace_back([this, &w, &lines] { decode_blocks(*w, lines); });
        } catch (const std::system_error&) {
            end_pass(started);
            return false;
        }
        bool followed = kind == Pass::Guess ? guess_in_order() : write_in_order(write, outcome, high_block, high_lines);
        end_pass(started);
        return followed;
    }

    void end_pass(std::vector<std::thread>& started) {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        work.notify_all();
        done.notify_all();
        for (auto& t : started) t.join();
    }

    // Takes the next block's place; false once the places are no longer wanted.
    bool publish(const ArcBrowser::WalkPlace& place, bool last) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (abandon) return false;
            blocks.emplace_back();
            blocks.back().index = blocks.size() - 1;
            blocks.back().start = place;
            blocks.back().last = last;
            if (last) places_done = true;
        }
        if (last)
            work.notify_all();
        else
            work.notify_one();
        return true;
    }

    void decode_blocks(ArcBrowser& w, EntryLines lines) {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            work.wait(lock, [&] {
                return stop || (taken < blocks.size() && taken < written + window) || (places_done && taken >= blocks.size());
            });
            if (stop || taken >= blocks.size()) return;
            Block& b = blocks[taken++];
            if (!spare.empty()) {
                b.text = std::move(spare.back());
                spare.pop_back();
            }
            Pass kind = this_pass;
            int64_t skip = b.index == first_block ? skipped_lines : 0;
            lock.unlock();
            decode(w, lines, b, kind, skip);
            lock.lock();
            b.ready = true;
            // Only the writer waits for a block to be done.
            if (b.index == written) done.notify_one();
        }
    }

    void decode(ArcBrowser& w, EntryLines& lines, Block& b, Pass kind, int64_t skip) {
        w.walk_from(b.start);
        b.text.clear();
        if (kind == Pass::Guess) {
            uint64_t most = b.last ? UINT64_MAX : entries;
            uint64_t walked = w.guess_over(most);
            b.ended_early = !b.last && walked < most;
        }
        while (kind == Pass::Lines && (b.last || static_cast<uint32_t>(w.count) < entries)) {
            if (!w.next_entry()) {
                b.ended_early = !b.last;
                break;
            }
            if (w.guess_names && w.names_guess.any_high()) {
                b.high = true;
                break;
            }
            if (w.count <= skip) continue;
            lines.put(w, b.text);
            ++b.lines;
        }
        b.end = w.walk_place();
        b.totals = w.walk_totals();
        if (w.guess_names && (b.index == 0 || kind == Pass::Guess)) b.guess = w.names_guess;
    }

    // Where block `k` starts, while the finder of the places may be adding
    // blocks (which moves the deque's map, not the blocks).
    ArcBrowser::WalkPlace start_of(size_t k) {
        std::lock_guard<std::mutex> lock(m);
        return blocks[k].start;
    }

    // The block `k` once its walker is done with it; false when it does not
    // start where the walk of the one before ended.
    Block& next_done(size_t k) {
        std::unique_lock<std::mutex> lock(m);
        done.wait(lock, [&] { return k < blocks.size() && blocks[k].ready; });
        return blocks[k];
    }

    void passed(size_t k, Block& b) {
        {
            std::lock_guard<std::mutex> lock(m);
            spare.push_back(std::move(b.text));
            written = k + 1;
        }
        work.notify_one();
    }

    bool write_in_order(const std::function<void(const LineBlock&)>& write, BlockOutcome& outcome, size_t& high_block,
                        int64_t& high_lines) {
        ArcBrowser::WalkPlace reached = first_block == 0 ? a.walk_place() : start_of(first_block);
        for (size_t k = first_block;; ++k) {
            Block& b = next_done(k);
            // Each block must start where the walk of the one before ended.
            if (!same_place(b.start, reached)) return false;
            write(b.text);
            outcome.written += b.lines;
            if (b.ended_early) return false;
            if (b.high) {
                high_block = k;
                high_lines = b.lines;
                return true;
            }
            a.add_walk_totals(b.totals);
            if (k == 0 && a.guess_names && !guess_fixed) a.names_guess = b.guess;
            if (b.last) {
                outcome.done = true;
                return true;
            }
            reached = b.end;
            passed(k, b);
        }
    }

    // The guess over the names from block `first_block` to the end, added
    // to what the first blocks left (their names are in ASCII).
    bool guess_in_order() {
        ArcBrowser::WalkPlace reached = start_of(first_block);
        for (size_t k = first_block;; ++k) {
            Block& b = next_done(k);
            if (!same_place(b.start, reached) || b.ended_early) return false;
            if (k == 0)
                a.names_guess = b.guess;
            else
                a.names_guess.add_guess(b.guess);
            if (b.last) return true;
            reached = b.end;
            passed(k, b);
        }
    }

    ArcBrowser& a;
    size_t entries;
    unsigned threads;
    size_t window;  // blocks taken beyond those written: what bounds the memory
    std::mutex m;
    std::condition_variable work;  // a block to take, a place in the window, or the end
    std::condition_variable done;  // the block the writer waits for
    std::deque<Block> blocks;      // references stay valid as it grows
    bool places_done = false;
    bool abandon = false;  // the places are no longer wanted
    bool guess_fixed = false;  // the walkers print in the code page guessed over every name
    bool stop = false;     // the pass is over
    Pass this_pass = Pass::Lines;
    size_t first_block = 0;
    int64_t skipped_lines = 0;  // of the first block, printed already
    size_t taken = 0, written = 0;
    std::vector<LineBlock> spare;
};
}  // namespace

BlockOutcome list_in_blocks(ArcBrowser& a, const EntryLines& lines, const BlockSettings& settings,
                            const std::function<void(const LineBlock&)>& write) {
    if (!walks_in_blocks(a, settings)) return {};
    BlockRun run(a, settings);
    return run.run(lines, write);
}
