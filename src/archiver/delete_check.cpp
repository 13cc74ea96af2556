#include "archiver/delete_check.h"

#include <algorithm>

#include "archive/arc_browser.h"

namespace {
struct Walk {
    ArcBrowser archive;
    std::string line;
    bool has = false;
    int64_t at = -1;  // the ordinal of `line`
    explicit Walk(const std::string& path) : archive(path.c_str()) { step(); }
    void step() {
        has = archive.valid() && archive.next(line);
        ++at;
        // The archiver packs a block again without the entries removed from
        // it: the others' packed size and ratio are not theirs to compare.
        if (has && archive.entry_in_block()) {
            size_t packed = line.find(','), ratio_end = line.find(',', line.find(',', packed + 1) + 1);
            if (packed != std::string::npos && ratio_end != std::string::npos) line.erase(packed + 1, ratio_end - packed - 1);
        }
    }
    std::string name() const { return archive.item_name.c_str(); }
};

std::string entries(int64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// The targets with a place in the walk: one without a place takes the first
// entry of its name that no other target takes.  Empty when one of them
// names no such entry (the archive changed since it was read).
std::vector<DeleteTarget> placed(const std::string& archive, std::vector<DeleteTarget> targets) {
    bool unplaced = std::any_of(targets.begin(), targets.end(), [](const DeleteTarget& t) { return t.ordinal < 0; });
    if (unplaced) {
        std::vector<bool> taken(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) taken[i] = targets[i].ordinal >= 0;
        for (Walk walk(archive); walk.has; walk.step())
            for (size_t i = 0; i < targets.size(); ++i)
                if (!taken[i] && targets[i].name == walk.name()) {
                    targets[i].ordinal = walk.at;
                    taken[i] = true;
                    break;
                }
    }
    std::sort(targets.begin(), targets.end(),
              [](const DeleteTarget& a, const DeleteTarget& b) { return a.ordinal < b.ordinal; });
    return targets;
}
}  // namespace

std::string check_after_delete(const std::string& before_path, const std::string& after_path,
                               const std::vector<DeleteTarget>& asked, const std::function<bool()>& keep_going) {
    std::vector<DeleteTarget> targets = placed(before_path, asked);
    if (!targets.empty() && targets.front().ordinal < 0) return "the archive holds no entry of that name";
    Walk before(before_path), after(after_path);
    if (!after.archive.valid() || after.archive.kind != before.archive.kind)
        return "the archiver left an archive that vm cannot read";
    // The archive less the targets, line for line.  Equal lines in a row
    // cannot be told apart, so leaving out the target of such a run leaves
    // the same list whichever of them the archiver removed.
    size_t next = 0;
    bool differs = false;
    while (before.has) {
        if ((before.at & 1023) == 0 && keep_going && !keep_going()) return "the check was cancelled";
        while (next < targets.size() && targets[next].ordinal < before.at) ++next;
        if (next < targets.size() && targets[next].ordinal == before.at) {
            if (before.name() != targets[next].name) return "the archive changed since it was read";
            ++next;
            before.step();
            continue;
        }
        if (!after.has || before.line != after.line) {
            differs = true;
            break;
        }
        before.step();
        after.step();
    }
    if (!differs && next < targets.size()) return "the archive changed since it was read";
    if (!differs && !after.has && damaged_since(before.archive, after.archive)) return "the archiver left a damaged archive";
    if (!differs && !after.has) return std::string();
    // What the archiver did, from both lists whole.
    Walk whole_before(before_path), whole_after(after_path);
    int64_t removed = 0;
    bool same = true;
    for (; whole_before.has || whole_after.has; whole_before.step(), whole_after.step()) {
        removed += (whole_before.has ? 1 : 0) - (whole_after.has ? 1 : 0);
        same = same && whole_before.has && whole_after.has && whole_before.line == whole_after.line;
    }
    int64_t wanted = static_cast<int64_t>(targets.size());
    if (removed == 0) return same ? "the archiver removed nothing" : "the archiver would have changed other entries";
    if (removed < 0) return "the archiver would have added " + entries(-removed);
    if (removed > wanted) return "the archiver would have removed " + entries(removed);
    if (removed < wanted) return "the archiver removed only " + entries(removed) + " of " + std::to_string(wanted);
    return wanted == 1 ? "the archiver would have removed another entry"
                       : "the archiver would have removed other entries";
}

std::string check_after_delete(const std::string& before, const std::string& after, const std::string& name,
                               int64_t ordinal) {
    return check_after_delete(before, after, std::vector<DeleteTarget>{{name, ordinal}});
}

bool damaged_since(const ArcBrowser& before, const ArcBrowser& after) {
    return (after.damaged_at != ArcBrowser::not_damaged && before.damaged_at == ArcBrowser::not_damaged) ||
           (before.from_central_directory() && !after.from_central_directory());
}

bool holds_only(const std::string& archive, const std::vector<DeleteTarget>& asked) {
    std::vector<DeleteTarget> targets = placed(archive, asked);
    Walk walk(archive);
    size_t i = 0;
    for (; walk.has; walk.step(), ++i)
        if (i >= targets.size() || targets[i].ordinal != walk.at || targets[i].name != walk.name()) return false;
    return i == targets.size() && walk.archive.valid();
}
