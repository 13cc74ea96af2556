#include "archive/block_places.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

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

}  // namespace

BlockPlaces::BlockPlaces(const ArcBrowser& a, size_t entries)
    : walker(a.block_walker()), first(a.walk_place()), entries(entries) {}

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
// headers' lengths alone.
void BlockPlaces::find(const Publish& publish) {
    std::vector<ArcBrowser::WalkPlace> known = walker->known_places();
    size_t step = entries / ArcBrowser::place_every;
    if (!known.empty() && entries % ArcBrowser::place_every == 0) {
        for (size_t i = 0; i < known.size(); i += step)
            if (!publish(known[i], i + step >= known.size())) return;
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
