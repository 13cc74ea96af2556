/*
 * Gives a test its own folder under /tmp, made by the constructor and deleted by the destructor,
 * with helpers to write, read, list and copy files. Names given to the members are relative to
 * that folder.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    char templ[] = "/tmp/vm-test-XXXXXX";
    if (!mkdtemp(templ)) throw std::runtime_error("mkdtemp failed");
    // Links are resolved, so the path equals what getcwd gives inside the folder.
    path = fs::canonical(templ).string();
}

TempDir::~TempDir() {
    // With an error code remove_all does not throw for a file it cannot delete; an exception
    // leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
}

void TempDir::write(const std::string& name, const std::string& content, bool executable) const {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    out.close();
    if (executable) chmod(file(name).c_str(), 0755);
}

std::string TempDir::read(const std::string& name) const { return read_whole_file(file(name)); }

std::vector<std::string> TempDir::list() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(path)) names.push_back(fs::relative(e.path(), path).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as empty.
std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void copy_file(const std::string& from, const std::string& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string contents(const std::string& path) { return access(path.c_str(), F_OK) == 0 ? read_whole_file(path) : ""; }
