// Private folders that an archiver works in, and what is found in them.
#pragma once

#include <string>

#include "text/code_page.h"

// A fresh folder, readable by the user only, inside `parent`; empty when none
// can be made (errno tells why).
std::string make_private_folder(const std::string& parent);
// Removes the folder with all it holds, depth first; links are removed,
// never followed.
void remove_tree(const std::string& path);

// The last component of a stored name; either slash separates, but in a
// double-byte code page a '\\' that ends a character is part of it.
std::string base_name(const std::string& name, CodePage page = CodePage::Cp437);
// The folder part of a path, without its final slash ("." for none).
std::string folder_of(const std::string& path);
// Relative and without a ".." component, so that it cannot lead out.
bool stays_below(const std::string& path);

// The regular file that an extract left inside `folder` for the stored name:
// at its stored path, at that path with backslashes read as slashes, or under
// its base name at the top (the shipped templates drop stored folders).  A
// link, a folder or a path that leads out of the folder does not count.
// Empty when there is none.  An archiver that was handed the name in
// another form (`handed`, see NameForm) writes the file under that one.
std::string find_extracted(const std::string& folder, const std::string& name, CodePage page = CodePage::Cp437,
                           const std::string& handed = std::string());
