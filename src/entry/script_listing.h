// vmlist's listing written out: the head line, the entries' lines (in
// blocks on several threads where the archive allows), the totals.
#pragma once

#include "entry/entry_lines.h"

class ArcBrowser;

// Writes the listing of `archive` (just detected) to standard output in
// `form`, streaming; 0, or 1 when it could not be written (what stdout
// still buffers is the caller's to flush).  `convert_names`:
// the plain form shows the names in UTF-8.
int write_listing(ArcBrowser& archive, ListingForm form, bool convert_names);
