// Private folders that an archiver works in, and what is found in them.
#pragma once

#include <string>

// A fresh folder, readable by the user only, inside `parent`; empty when none
// can be made (errno tells why).
std::string make_private_folder(const std::string& parent);
// Removes the folder with all it holds, depth first; links are removed,
// never followed.
void remove_tree(const std::string& path);

// The last component of a stored name; either slash separates.
std::string base_name(const std::string& name);
// The folder part of a path, without its final slash ("." for none).
std::string folder_of(const std::string& path);
// Relative and without a ".." component, so that it cannot lead out.
bool stays_below(const std::string& path);

// The regular file that an extract left inside `folder` for the stored name:
// at its stored path, at that path with backslashes read as slashes, or under
// its base name at the top (for templates that drop stored folders).  A
// link, a folder or a path that leads out of the folder does not count.
// Empty when there is none.
std::string find_extracted(const std::string& folder, const std::string& name);
// The same path below the folder, relative; the base name counts only when
// `by_base_name`.
std::string found_below(const std::string& folder, const std::string& name, bool by_base_name);
