// Whether an archive, as an archiver left it after a delete, holds what the
// archive held before less the entries asked for.  Both are walked side by
// side by vm's own reader, one line at a time, so that nothing is kept per
// entry but the entries asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An entry a delete asks for: its stored name and its place in the walk,
// counted from 0 (negative: the first entry of that name).
struct DeleteTarget {
    std::string name;
    int64_t ordinal = -1;
};

// Empty when `after` lists exactly as `before` did, line for line and in the
// same order, less the targets (which must be in the order of the walk);
// otherwise what the archiver would have done, in words.  `keep_going` is
// asked now and then and stops the check, as a refusal, when it says no.
std::string check_after_delete(const std::string& before, const std::string& after,
                               const std::vector<DeleteTarget>& targets,
                               const std::function<bool()>& keep_going = {});
// The same for one entry.
std::string check_after_delete(const std::string& before, const std::string& after, const std::string& name,
                               int64_t ordinal);

class ArcBrowser;
// The copy, walked to its end, reads damaged where the archive did not: its
// walk ended at damage, or a zip whose central directory read whole is now
// listed from its local headers (which still list, but the zip is damaged).
bool damaged_since(const ArcBrowser& before, const ArcBrowser& after);

// True when the archive lists the targets and nothing else.
bool holds_only(const std::string& archive, const std::vector<DeleteTarget>& targets);
