// Whether an archive, as an archiver left it after a delete, holds what the
// archive held before less the one entry.  Both are walked side by side by
// vm's own reader, one line at a time, so that nothing is kept per entry.
#pragma once

#include <cstdint>
#include <string>

// Empty when `after` lists exactly as `before` did, line for line and in the
// same order, less one entry named `name` (the `ordinal`-th of the walk,
// counted from 0, when that is not negative); otherwise what the archiver
// would have done, in words.
std::string check_after_delete(const std::string& before, const std::string& after, const std::string& name,
                               int64_t ordinal);

// True when the archive lists one entry, and it is named `name`.
bool holds_only(const std::string& archive, const std::string& name);
