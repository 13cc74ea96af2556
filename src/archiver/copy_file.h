// A copy of a file's bytes, a step at a time.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

// Copies the file's bytes to a new file, readable by the user only; errno
// tells why when it fails.  The copy is not flushed here: the archiver
// rewrites it, and what takes the archive's place is flushed then.
// `keep_going` is asked between steps and stops the copy when it says no.
// `copied` gets the file as it was when the copy began.
bool copy_bytes(const std::string& from, const std::string& to, const std::function<bool()>& keep_going,
                struct stat& copied);
// Copies what is left of `in`, from where it stands, onto the end of `out`;
// false, with errno, when a read or a write failed.
bool copy_rest(int in, int out);
