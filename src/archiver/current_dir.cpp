/*
 * Keeps the current directory as a path and an open handle, and goes back by the handle first, by
 * the path only when the handle is missing or fails.
 */
#include "archiver/current_dir.h"
#include "archiver/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

SavedLocation::~SavedLocation() {
    if (fd >= 0) close(fd);
}

void save_drive_dir(SavedLocation& saved) {
    saved.path = current_directory();
    saved.fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool set_drive_dir(const char* path) { return chdir(path) == 0; }

void restore_drive_dir(const SavedLocation& saved) {
    if (saved.fd >= 0 && fchdir(saved.fd) == 0) return;
    if (!saved.path.empty() && chdir(saved.path.c_str()) == 0) return;
}
