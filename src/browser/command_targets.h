// Which entries Unpack and Delete act on: the marked ones, or those a folder
// row stands for, or the selected entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ABM;

class CommandTargets {
public:
    explicit CommandTargets(ABM& abm) : abm(abm) {}
    // As indexes in archive order: the marked ones when any are, else all
    // below the selected folder row, else the selected entry.
    std::vector<int32_t> command_targets() const;
    // The stored path of the folder shown ("" for the top, else ending in
    // "/"): Unpack of many keeps the paths below it.
    std::string shown_folder() const;
    // One of the entries has encrypted data, or the directory is encrypted.
    bool any_encrypted(const std::vector<int32_t>& indexes) const;

private:
    ABM& abm;
};
