// A stored name written as a wildcard pattern that matches that name alone.
#pragma once

#include <string>

// A backslash before each of * ? [ ] \ and before a leading - or + or /:
// unzip, zip and unar then match the name exactly and never read it as an
// option (zip drops an unescaped leading / from a name it is given).
std::string exact_pattern(const std::string& name);
