/*
 * Compares an archive before and after an add and returns the first objection in words, or an
 * empty string. Two Walks read the archives in step; lines that do not match at the same place go
 * into a signed tally, where they can still cancel out later. Names that were added are kept out
 * of the tally and checked for count and size instead.
 */
#include "archiver/add_check.h"

#include <unordered_map>

#include "archive/arc_browser.h"
#include "archiver/delete_check.h"
#include "archiver/message_text.h"

namespace {
// Stands on the first entry once built. `line` and name() describe an entry only while `has` is
// true.
struct Walk {
    ArcBrowser archive;
    std::string line;
    bool has = false;
    int64_t at = 0;
    explicit Walk(const std::string& path) : archive(path.c_str()) { step(); }
    void step() {
        has = archive.valid() && archive.next(line);
        ++at;
    }
    std::string name() const { return archive.item_name.c_str(); }
};

std::string entries(int64_t n) { return counted(n, "entry", "entries"); }
}  // namespace

std::string check_after_add(const std::string& before_path, const std::string& after_path, const AddedEntries& added,
                            const std::set<std::string>& replaced, const std::function<bool()>& keep_going) {
    Walk before(before_path), after(after_path);
    if (!after.archive.valid() || after.archive.kind != before.archive.kind)
        return "the archiver left an archive that vm cannot read";
    // Lines of the archive not yet met in the copy (above 0) and lines of
    // the copy not met in the archive (below 0).
    std::unordered_map<std::string, int64_t> unmet;
    // An entry that merely moved cancels out: with A, B before and B, A after, A gets +1 and B -1,
    // then the next round brings both to 0 and erases them.
    auto meet = [&](const std::string& line, int64_t by) {
        auto [it, fresh] = unmet.emplace(line, by);
        if (!fresh && (it->second += by) == 0) unmet.erase(it);
    };
    std::set<std::string> seen;
    std::string trouble;
    int64_t steps = 0;
    while (before.has || after.has) {
        // Asked once in 1024 rounds, so a slow `keep_going` does not hold up the walk.
        if ((++steps & 1023) == 0 && keep_going && !keep_going()) return "the check was cancelled";
        // A replaced entry is not expected in the copy, so its old line is passed over without
        // being tallied.
        bool old_kept = before.has && !replaced.count(before.name());
        bool new_added = after.has && added.count(after.name());
        if (old_kept && after.has && !new_added && before.line == after.line) {
            before.step();
            after.step();
            continue;
        }
        if (before.has) {
            if (old_kept) meet(before.line, 1);
            before.step();
        }
        // The copy may end first; the rest of the archive is still walked, so that each missing
        // line is counted.
        if (!after.has) continue;
        if (!new_added) {
            meet(after.line, -1);
        } else if (!seen.insert(after.name()).second) {
            if (trouble.empty()) trouble = "the archiver would have stored " + quoted(after.name()) + " twice";
        } else if (after.archive.original != added.at(after.name()) && trouble.empty()) {
            trouble = "the archiver would have stored " + quoted(after.name()) + " with " +
                      counted(static_cast<int64_t>(after.archive.original), "byte", "bytes") + ", not " +
                      counted(static_cast<int64_t>(added.at(after.name())), "byte", "bytes");
        }
        after.step();
    }
    if (damaged_since(before.archive, after.archive)) return "the archiver left a damaged archive";
    if (!trouble.empty()) return trouble;
    int64_t lost = 0, extra = 0;
    for (const auto& [line, n] : unmet) (n > 0 ? lost : extra) += n > 0 ? n : -n;
    // `seen` takes only names from `added`, so a smaller size means that at least one is missing.
    if (seen.size() < added.size()) {
        for (const auto& [name, size] : added)
            if (!seen.count(name))
                return "the archiver added " + std::to_string(seen.size()) + " of " + entries(static_cast<int64_t>(added.size())) +
                       (extra ? " and " + entries(extra) + " of other names" : std::string()) + ": " + quoted(name) +
                       " is missing";
    }
    // An entry whose line was altered leaves one line on each side, so both counts above 0 read as
    // a change.
    if (extra && lost) return "the archiver would have changed " + entries(lost) + " besides those added";
    if (extra) return "the archiver would have added " + entries(extra) + " more than asked for";
    if (lost) return "the archiver would have removed " + entries(lost);
    return std::string();
}
