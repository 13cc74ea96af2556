// An archive's directory as its archiver lists it, for a directory that vm
// cannot read itself (its headers are encrypted): 7-Zip's technical form,
// "7zz l -slt", a block of "Key = value" lines for each entry after a line
// of dashes.
#pragma once

#include <string_view>

#include "archive/listed_archive.h"

// Reads the entries of that output into `out`; false when it holds no line
// of dashes, so lists nothing (the archiver failed, or writes another form).
// Times are read as local times, as the archiver, run in vm's time zone,
// writes them.
bool read_slt_listing(std::string_view output, DirectoryListing& out);
