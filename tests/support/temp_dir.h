// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    void write(const std::string& name, const std::string& content, bool executable = false) const;
    std::string read(const std::string& name) const;
    // The names of the files below the folder, sorted, with their subfolders.
    std::vector<std::string> list() const;

    std::string path;
};

std::string read_whole_file(const std::string& path);
// The file's bytes, or nothing when there is no such file.
std::string contents(const std::string& path);
void copy_file(const std::string& from, const std::string& to);
