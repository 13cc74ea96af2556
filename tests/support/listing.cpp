#include "support/listing.h"

#include "archive/arc_browser.h"

Listing walk_with_positions(ArcBrowser& archive) {
    Listing listing;
    std::string line;
    while (archive.next(line)) {
        listing.lines.push_back(line);
        listing.positions.push_back(archive.entry_position);
    }
    return listing;
}
