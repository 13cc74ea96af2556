#include "archive/block_places.h"

#include <system_error>
#include <vector>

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
