#include "archiver/delete_check.h"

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
    }
    std::string name() const { return archive.item_name.c_str(); }
    int64_t count_rest() {
        int64_t n = 0;
        for (; has; step()) ++n;
        return n;
    }
};

std::string entries(int64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }
}  // namespace

std::string check_after_delete(const std::string& before_path, const std::string& after_path,
                               const std::string& name, int64_t ordinal) {
    Walk before(before_path), after(after_path);
    if (!after.archive.valid() || after.archive.kind != before.archive.kind)
        return "the archiver left an archive that vm cannot read";
    int64_t removed_at = -1;
    // Equal lines in a row cannot be told apart: removing any of them leaves
    // the same list, so the selected one counts as removed when the run of
    // lines equal to it reaches the line that went.
    std::string selected_line;
    bool run_of_selected = false;
    bool differs = false;
    while (before.has || after.has) {
        if (before.at == ordinal) {
            selected_line = before.line;
            run_of_selected = true;
        } else if (run_of_selected && before.line != selected_line) {
            run_of_selected = false;
        }
        if (before.has && after.has && before.line == after.line) {
            before.step();
            after.step();
            continue;
        }
        bool is_selected = ordinal < 0 || before.at == ordinal || run_of_selected;
        if (before.has && removed_at < 0 && before.name() == name && is_selected) {
            removed_at = before.at;
            before.step();
            continue;
        }
        differs = true;
        break;
    }
    if (!differs && removed_at >= 0) return std::string();
    int64_t removed = before.count_rest() - after.count_rest() + (removed_at >= 0 ? 1 : 0);
    if (removed == 0 && !differs) return "the archiver removed nothing";
    if (removed > 1) return "the archiver would have removed " + entries(removed);
    if (removed < 0) return "the archiver would have added " + entries(-removed);
    if (removed == 1) return "the archiver would have removed another entry";
    return "the archiver would have changed other entries";
}

bool holds_only(const std::string& archive, const std::string& name) {
    Walk walk(archive);
    if (!walk.has || walk.name() != name) return false;
    walk.step();
    return !walk.has;
}
