// Whether an archive, as an archiver left it after an add, holds what the
// archive held before, less the entries replaced, and the files added, each
// once and with its size.  Both are walked side by side by vm's own reader;
// only the lines that do not meet in the same place are kept, so an
// archiver that appends (or replaces in place) costs no memory per entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

// The entries an add must leave: stored name and size.
using AddedEntries = std::map<std::string, uint64_t>;

// Empty when `after` holds exactly the entries of `before` (line for line,
// in any order) less every entry whose name is in `replaced`, and each of
// `added` once with its size; otherwise what the archiver would have done,
// in words.  `keep_going` is asked now and then and stops the check, as a
// refusal, when it says no.
std::string check_after_add(const std::string& before, const std::string& after, const AddedEntries& added,
                            const std::set<std::string>& replaced, const std::function<bool()>& keep_going = {});
