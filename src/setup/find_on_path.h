#pragma once

#include <optional>
#include <string>

// The fully qualified path of the named file: in the current directory, else
// along PATH; a name that starts with "/" is taken as it stands.
std::optional<std::string> find_on_path(const std::string& name);
