// Where a header may begin in the middle of an archive whose headers follow
// one another (pak, lzh, arj, hyp, zoo), found by the kind's marks: for a
// walk that starts there, before the walk from the start has come so far.
#pragma once

#include <cstdint>

class ArcBrowser;

constexpr uint64_t no_header = UINT64_MAX;

// The first offset from `from` and before `to` where a header of `w`'s kind
// looks to begin and the few after it on its chain look so too (or the
// chain ends); no_header when there is none.  Moves `w`'s walk.
uint64_t guess_header(ArcBrowser& w, uint64_t from, uint64_t to);
