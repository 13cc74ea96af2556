// Plain wrappers over the C library's file calls that hand back memory or
// stop part way.
#pragma once

#include <cstddef>
#include <string>

// The current directory; empty when it cannot be had.
std::string current_directory();
// The path with its links and "." and ".." resolved; empty when it names nothing.
std::string resolved_path(const std::string& path);
// Writes all the bytes, going on after a signal; false when the file takes no more.
bool write_all(int fd, const char* data, size_t size);
// The user's home: HOME, or where the password database says when HOME is
// unset or empty; empty when neither names one.
std::string home_directory();
