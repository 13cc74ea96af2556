#include "browser/block_reading.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <utility>

namespace {
bool same_place(const ArcBrowser::WalkPlace& a, const ArcBrowser::WalkPlace& b) {
    return a.offset == b.offset && a.records_left == b.records_left;
}

// A hangup, a stop or a resize is the browser's to see: the wait it is in
// (a key, an archiver) ends when the signal comes to its thread.  The
// threads started meanwhile inherit a mask that keeps every signal off them.
struct SignalsHeld {
    sigset_t before;
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};
}  // namespace

BlockReading::BlockReading(ArcBrowser& a, const BlockSettings& settings, ArcBrowser::WalkPlace origin, size_t read)
    : a(a), entries(settings.entries), threads(settings.threads), window(settings.threads * 2), origin(origin),
      first_block((read + settings.entries - 1) / settings.entries), walked_next(first_block), taken(first_block) {}

BlockReading::~BlockReading() { stop(); }

bool BlockReading::start() {
    // Every walker opens the file for itself before any thread starts.
    for (unsigned i = 0; i < threads; ++i) {
        walkers.push_back(a.block_walker());
        if (!walkers.back()) return false;
        walkers.back()->walk_from(origin);
    }
    SignalsHeld held;
    places = std::make_unique<BlockPlaces>(*walkers.front(), entries);
    if (!places->start([this](const ArcBrowser::WalkPlace& place, bool last) { return publish(place, last); }))
        return false;
    try {
        for (auto& w : walkers) started.emplace_back([this, &w] { walk_blocks(*w); });
    } catch (const std::system_error&) {
        // The threads that did start walk every block.
    }
    return !started.empty();
}

void BlockReading::stop() {
    {
        std::lock_guard<std::mutex> lock(m);
        stopping = true;
    }
    abandoned = true;
    work.notify_all();
    for (auto& t : started) t.join();
    started.clear();
    if (places) places->join();
}

bool BlockReading::publish(const ArcBrowser::WalkPlace& place, bool last) {
    {
        std::lock_guard<std::mutex> lock(m);
        if (stopping) return false;
        blocks.emplace_back();
        blocks.back().start = place;
        blocks.back().last = last;
        places_done = last;
    }
    if (last)
        work.notify_all();
    else
        work.notify_one();
    // The browser waits for the end of the places where the blocks end
    // before its first one.
    if (last) done.notify_one();
    return true;
}

void BlockReading::walk_blocks(ArcBrowser& w) {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        work.wait(lock, [&] {
            return stopping || (walked_next < blocks.size() && walked_next < taken + window) ||
                   (places_done && walked_next >= blocks.size());
        });
        if (stopping || walked_next >= blocks.size()) return;
        size_t k = walked_next++;
        Block& b = blocks[k];
        if (!spare.empty()) {
            b.slots = std::move(spare.back());
            spare.pop_back();
        }
        lock.unlock();
        walk(w, b);
        lock.lock();
        b.ready = true;
        if (k == taken) done.notify_one();
    }
}

// As ABM::read_entry does for each entry, into the block.
void BlockReading::walk(ArcBrowser& w, Block& b) {
    w.walk_from(b.start);
    b.slots.clear();
    b.slots.reserve(entries);
    while (b.last || b.slots.size() < entries) {
        if (abandoned.load(std::memory_order_relaxed)) return;
        if (!w.next_entry()) {
            b.ended_early = !b.last;
            break;
        }
        b.slots.push_back(EntryList::slot_of(w.entry_position, shown_first_byte(w)));
        if (!b.separator_guess && w.folder_page_fixed()) b.separator_guess = w.names_guess;
    }
    b.end = w.walk_place();
    b.totals = w.walk_totals();
    // The next walk_from starts the guess afresh.
    if (w.guess_names) b.guess = std::move(w.names_guess);
}

// What the one walk would have added over the block's entries.
void BlockReading::add_to(ArcBrowser& to, const Block& b) const {
    to.add_walk_totals(b.totals);
    if (!to.guess_names) return;
    // The one walk fixes the page with the guess as it stood at that name.
    if (b.separator_guess && !to.folder_page_fixed()) {
        CodePageGuess then = to.names_guess;
        then.add_guess(*b.separator_guess);
        to.fix_folder_page(to.names_asked ? *to.names_asked : then.result());
    }
    to.names_guess.add_guess(b.guess);
}

BlockReading::Taken BlockReading::take(EntryList& items, Clock::time_point until) {
    if (!reached) reached = a.walk_place();
    for (;;) {
        std::unique_lock<std::mutex> lock(m);
        auto there = [&] { return (taken < blocks.size() && blocks[taken].ready) || (places_done && taken >= blocks.size()); };
        if (!done.wait_until(lock, until, there)) return Taken::More;
        // The places ended before the entries the walk of `a` read.
        if (taken >= blocks.size()) break;
        Block& b = blocks[taken];
        lock.unlock();
        if (!same_place(b.start, *reached) || b.ended_early) break;
        items.append(b.slots.data(), b.slots.size());
        add_to(a, b);
        reached = b.end;
        if (b.last) {
            a.go_on_from(b.end);
            return Taken::Done;
        }
        lock.lock();
        spare.push_back(std::move(b.slots));
        ++taken;
        lock.unlock();
        work.notify_one();
        if (Clock::now() >= until) return Taken::More;
    }
    a.go_on_from(*reached);
    return Taken::WalkOn;
}
