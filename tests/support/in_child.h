// A test step run in a child process, under limits set there first.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs `f` in a child process that `limit` has restricted first; gives what
// the child wrote on its standard output.
template <class Limit, class F>
std::string in_child(Limit limit, F f) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        dup2(ends[1], 1);
        limit();
        std::string said = f();
        std::fflush(stdout);
        std::printf("\n=%s", said.c_str());
        std::fflush(stdout);
        _exit(0);
    }
    close(ends[1]);
    std::string out;
    std::vector<char> chunk(4096);
    for (ssize_t n; (n = read(ends[0], chunk.data(), chunk.size())) > 0;) out.append(chunk.data(), static_cast<size_t>(n));
    close(ends[0]);
    waitpid(pid, nullptr, 0);
    size_t mark = out.rfind("\n=");
    return mark == std::string::npos ? "the child said nothing" : out.substr(mark + 2);
}
