// What a Test of the archive by its own archiver found.
#pragma once

#include <string>
#include <vector>

struct TestReport {
    bool ran = false;              // the archiver ran to its end
    int status = -1;               // its exit status
    std::string output;            // all it wrote
    std::vector<std::string> bad;  // stored names of the entries it calls bad, in the order of the walk
    bool clean() const { return ran && status == 0 && bad.empty(); }
};

// The entries (of `names`, stored and as shown) that a line of the output
// that tells of a failure names; the longest name wins in each line, and a
// name counts only standing as a word of its own.  Lines that say "no
// errors" and the archive's own path are passed over.  Indexes into `names`.
std::vector<size_t> named_bad(const std::string& output, const std::vector<std::string>& names,
                              const std::vector<std::string>& shown, const std::string& archive);
