// The current directory, saved and restored exactly.
#pragma once

#include <string>

struct SavedLocation {
    std::string path;
    int fd = -1;  // an open handle on the directory: restores it even if renamed
    SavedLocation() = default;
    SavedLocation(const SavedLocation&) = delete;
    SavedLocation& operator=(const SavedLocation&) = delete;
    ~SavedLocation();
};

void save_drive_dir(SavedLocation& saved);
// Makes the path the current directory; false when it cannot.
bool set_drive_dir(const char* path);
void restore_drive_dir(const SavedLocation& saved);
