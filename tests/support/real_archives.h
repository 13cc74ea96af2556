// Archives of small text files made by each kind's real archiver (zoo built
// byte by byte, as no archiver here writes one).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/builders.h"
#include "support/temp_dir.h"

// What each file made holds.
std::string bytes_of(const std::string& name);
// A zoo of stored entries as zoo 2.10 writes them.
Bytes zoo_of(const std::vector<std::string>& names);
// dir/test.EXT (zip, lzh, arj, arc, zoo or 7z) of the files, in this order, with
// their folders; the archiver is run from a folder that holds just them.
std::string make_archive(const std::string& ext, const TempDir& dir, const std::vector<std::string>& names);
// Every file below the folder with its content; a link or a folder shows as
// such, and no link is followed.
std::map<std::string, std::string> files_in(const TempDir& dir);
