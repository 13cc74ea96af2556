// An archive's directory as lsar lists it ("lsar -L", The Unarchiver's
// listing of every property), for a directory that vm cannot read itself:
// a rar 5 archive whose headers are encrypted.  lsar asks for the password
// only in this form (its JSON form never asks).
#pragma once

#include <string_view>

#include "archive/listed_archive.h"

// Reads the entries of that output into `out`: each is a line of its path
// and ":" followed by indented "Key: value" lines.  False when it holds
// no entry.  Lines before (the archive's, a prompt) are passed over.
bool read_lsar_listing(std::string_view output, DirectoryListing& out);
