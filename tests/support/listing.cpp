/*
 * Walks an archive with ArcBrowser::next until it returns false and gathers each entry's line,
 * with its position or name, or the name alone.
 */
#include "support/listing.h"

#include "archive/arc_browser.h"

Listing walk_with_positions(ArcBrowser& archive) {
    Listing listing;
    std::string line;
    while (archive.next(line)) {
        listing.lines.push_back(line);
        // The position belongs to the line just read, so it is taken before next moves on.
        listing.positions.push_back(archive.entry_position);
    }
    return listing;
}

std::vector<std::string> listing(const std::string& archive) {
    ArcBrowser a(archive.c_str());
    std::vector<std::string> lines;
    std::string line;
    while (a.valid() && a.next(line)) lines.push_back(line + " | " + a.item_name.c_str());
    return lines;
}

std::vector<std::string> names_listed(const std::string& archive) {
    ArcBrowser a(archive.c_str());
    std::vector<std::string> names;
    std::string line;
    while (a.valid() && a.next(line)) names.push_back(a.item_name.c_str());
    return names;
}
