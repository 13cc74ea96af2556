// Runs a program as a child process and collects what it writes.
#pragma once

#include <chrono>
#include <functional>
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

// Asks `done` every 10 ms until it holds or `patience` has passed (a loaded
// machine may take long); gives its last answer.
bool wait_until(const std::function<bool()>& done, std::chrono::seconds patience);
