// Runs a program as a child process and collects what it writes.
#pragma once

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out;
    std::string err;
};

// `env` entries ("NAME=value") are added to the environment; `input` goes to
// the child's standard input.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& dir = "",
                          const std::vector<std::string>& env = {}, const std::string& input = "");
