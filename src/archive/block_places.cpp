#include "archive/block_places.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

#include "archive/header_guess.h"

namespace {
bool read_count(const char* name, unsigned long& value) {
    const char* text = std::getenv(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (*end != '\0' || v == 0 || v > 1'000'000) return false;
    value = v;
    return true;
}

// Counts the entries of the walk into blocks and publishes each block's
// place once its last entry is counted.
struct BlockCount {
    const BlockPlaces::Publish& publish;
    size_t entries;
    ArcBrowser::WalkPlace place;
    size_t n = 0;

    // An entry whose header the walk has passed, the next one at `next`;
    // false when no more places are wanted.
    bool entry(uint64_t next) {
        if (++n < entries) return true;
        n = 0;
        bool more = publish(place, false);
        place = {next, 0};
        return more;
    }
    void end() { publish(place, true); }
};

// The headers one walk visited, in order: each one's advance, and whether
// it is an entry (else a header the walk passes over).  Four bytes a header
// but for advances of 2 GiB and more.
class Steps {
public:
    void clear() { words.clear(); }
    void add(bool entry, uint64_t advance) {
        uint32_t mark = entry ? entry_bit : 0;
        if (advance < long_advance) {
            words.push_back(mark | static_cast<uint32_t>(advance));
            return;
        }
        words.push_back(mark | long_advance);
        words.push_back(static_cast<uint32_t>(advance));
        words.push_back(static_cast<uint32_t>(advance >> 32));
    }
    // Reads them from the first.
    class Cursor {
    public:
        explicit Cursor(const Steps& steps) : words(steps.words) {}
        bool more() const { return i < words.size(); }
        // The next header's advance; sets `entry`.
        uint64_t take(bool& entry) {
            uint32_t w = words[i++];
            entry = (w & entry_bit) != 0;
            uint64_t advance = w & long_advance;
            if (advance < long_advance) return advance;
            advance = words[i] | static_cast<uint64_t>(words[i + 1]) << 32;
            i += 2;
            return advance;
        }

    private:
        const std::vector<uint32_t>& words;
        size_t i = 0;
    };

private:
    static constexpr uint32_t entry_bit = 1u << 31;
    static constexpr uint32_t long_advance = entry_bit - 1;  // the advance follows in two words
    std::vector<uint32_t> words;
};

// A stretch of the file, walked on a thread of its own from the first
// header guessed at or after its start to the first at or past its end.
struct Stretch {
    uint64_t start = 0, end = 0;
    uint64_t first = no_header;  // where its walk began
    Steps steps;
    bool ends = false;  // the walk ends where its steps lead
    bool ready = false;
};

// The walk of the headers from the first, the stretches ahead of it walked
// by threads of their own.  Their walks start at a guess; the true walk
// takes one over only where it lands on a header that walk visited, since
// from any header the walk goes on alike.  Where it lands on none (the
// guess was a stored file's bytes, or a damaged header led elsewhere), it
// walks the stretch itself: a wrong guess costs time, never a place.
class StretchWalk {
public:
    StretchWalk(ArcBrowser& walker, uint64_t from, uint64_t stretch_size, std::vector<std::unique_ptr<ArcBrowser>>& walkers)
        : walker(walker), from(from), file_end(walker.arc_size), size(stretch_size), walkers(walkers) {
        uint64_t span = file_end > from ? file_end - from : 0;
        count = span / size + 1;
        // Stretches in flight: their steps are the memory this walk holds.
        slots.resize(walkers.size() + 2);
    }

    // The whole walk, counted into `blocks`; false when it stopped because
    // no more places are wanted.
    bool walk(BlockCount& blocks) {
        std::vector<std::thread> started;
        for (std::unique_ptr<ArcBrowser>& w : walkers) {
            try {
                started.emplace_back([this, &w] { work(*w); });
            } catch (const std::system_error&) {
                break;
            }
        }
        bool more = true;
        uint64_t at = from;
        bool over = false;
        for (uint64_t i = 0; i < count && !over && more && !started.empty(); ++i) {
            Stretch& s = slots[i % slots.size()];
            {
                std::unique_lock<std::mutex> lock(m);
                filled.wait(lock, [&] { return s.ready; });
            }
            more = follow(s, at, over, blocks);
            {
                std::lock_guard<std::mutex> lock(m);
                s.ready = false;
                ++consumed;
            }
            room.notify_one();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        room.notify_all();
        for (std::thread& t : started) t.join();
        // With no thread, or past the stretches (none is past the file's end).
        while (more && !over) {
            walker.next_offset = at;
            Step step = walker.step_header();
            if (step == Step::End) break;
            at = walker.next_offset;
            if (step == Step::Report) more = blocks.entry(at);
        }
        return more;
    }

private:
    void work(ArcBrowser& w) {
        for (;;) {
            uint64_t i;
            {
                std::unique_lock<std::mutex> lock(m);
                room.wait(lock, [&] { return stop || next >= count || next < consumed + slots.size(); });
                if (stop || next >= count) return;
                i = next++;
            }
            Stretch& s = slots[i % slots.size()];
            walk_stretch(w, s, i);
            {
                std::lock_guard<std::mutex> lock(m);
                s.ready = true;
            }
            filled.notify_one();
        }
    }

    void walk_stretch(ArcBrowser& w, Stretch& s, uint64_t i) {
        s.start = from + i * size;
        s.end = i + 1 == count ? file_end : s.start + size;
        s.steps.clear();
        s.ends = false;
        s.first = i == 0 ? from : guess_header(w, s.start, s.end);
        if (s.first == no_header) return;
        w.next_offset = s.first;
        while (w.next_offset < s.end && !stop) {
            uint64_t here = w.next_offset;
            Step step = w.step_header();
            if (step == Step::End) {
                s.ends = true;
                break;
            }
            s.steps.add(step == Step::Report, w.next_offset - here);
        }
    }

    // The true walk through stretch `s` from `at`; false when no more
    // places are wanted.
    bool follow(const Stretch& s, uint64_t& at, bool& over, BlockCount& blocks) {
        Steps::Cursor visited(s.steps);
        uint64_t seen = s.first;  // the stretch's walk: the header it visits next
        bool entry = false;
        while (at < s.end) {
            while (seen < at && visited.more()) seen += visited.take(entry);
            if (seen == at && visited.more()) {
                // The two walks are one from here.
                while (visited.more()) {
                    at += visited.take(entry);
                    if (entry && !blocks.entry(at)) return false;
                }
                over = s.ends;
                return true;
            }
            if (seen == at && s.ends) {
                over = true;
                return true;
            }
            walker.next_offset = at;
            Step step = walker.step_header();
            if (step == Step::End) {
                over = true;
                return true;
            }
            at = walker.next_offset;
            if (step == Step::Report && !blocks.entry(at)) return false;
        }
        return true;
    }

    ArcBrowser& walker;
    uint64_t from, file_end, size, count = 0;
    std::vector<std::unique_ptr<ArcBrowser>>& walkers;
    std::vector<Stretch> slots;
    std::mutex m;
    // Each wakes only the side that waits for it: a wake of every thread
    // for every stretch cost more than the walk saved.
    std::condition_variable room;    // a slot for a stretch is free, or the walk is over
    std::condition_variable filled;  // a stretch is walked
    uint64_t next = 0, consumed = 0;
    std::atomic<bool> stop{false};
};
}  // namespace

BlockPlaces::BlockPlaces(const ArcBrowser& a, size_t entries)
    : walker(a.block_walker()), first(a.walk_place()), entries(entries) {
    if (!walker || walker->from_central_directory()) return;
    BlockSettings settings = block_settings();
    uint64_t span = walker->arc_size > first.offset ? walker->arc_size - first.offset : 0;
    if (settings.threads < 2 || span <= settings.stretch) return;
    stretch = settings.stretch;
    for (unsigned i = 0; i < settings.threads; ++i) {
        std::unique_ptr<ArcBrowser> w = walker->block_walker();
        if (!w) break;
        stretch_walkers.push_back(std::move(w));
    }
}

BlockPlaces::~BlockPlaces() { join(); }

bool BlockPlaces::start(Publish publish) {
    if (!walker) return false;
    walker->walk_from(first);
    try {
        finder = std::thread([this, publish = std::move(publish)] { find(publish); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void BlockPlaces::join() {
    if (finder.joinable()) finder.join();
}

// Known before the walk where the kind keeps them, else found from the
// headers' lengths alone: by stretches of the file on several threads
// where there are several stretches.
void BlockPlaces::find(const Publish& publish) {
    std::vector<ArcBrowser::WalkPlace> known = walker->known_places();
    size_t step = entries / ArcBrowser::place_every;
    if (!known.empty() && entries % ArcBrowser::place_every == 0) {
        for (size_t i = 0; i < known.size(); i += step)
            if (!publish(known[i], i + step >= known.size())) return;
        return;
    }
    if (!stretch_walkers.empty()) {
        BlockCount blocks{publish, entries, first};
        StretchWalk walk(*walker, first.offset, stretch, stretch_walkers);
        if (walk.walk(blocks)) blocks.end();
        return;
    }
    for (;;) {
        ArcBrowser::WalkPlace place = walker->walk_place();
        size_t n = 0;
        while (n < entries && walker->skip_entry()) ++n;
        bool last = n < entries;
        if (!publish(place, last) || last) return;
    }
}

BlockSettings block_settings() {
    BlockSettings s;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) s.threads = static_cast<unsigned>(CPU_COUNT(&cpus));
    if (s.threads < 1) s.threads = 1;
    unsigned long v = 0;
    if (read_count("VMLIST_STRETCH", v)) s.stretch = v;
    if (read_count("VMLIST_BLOCK", v)) {
        s.entries = v;
        s.least_size = 0;
    }
    // The walk that finds the places is the one that cannot be shared: a
    // few threads decode the blocks as fast as it finds them.  On a machine
    // whose cores are busy more threads would only add their own work: no
    // more than the load leaves idle, and with fewer than two the one walk.
    double load = 0;
    if (getloadavg(&load, 1) == 1 && load >= 0) {
        double idle = static_cast<double>(s.threads) - load;
        s.threads = idle < 2 ? 1u : static_cast<unsigned>(std::min(idle, static_cast<double>(s.threads)));
    }
    s.threads = std::min(s.threads, 6u);
    if (read_count("VMLIST_THREADS", v)) s.threads = static_cast<unsigned>(v);
    return s;
}
