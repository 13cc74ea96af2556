/*
 * Checks that a failed allocation, once install_out_of_memory_handler has run, prints one message
 * and ends the process with status 3: a forked child runs out of memory while the parent reads its
 * stderr through a pipe.
 */
#include "text/out_of_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/str.h"

// Runs a child under a small address-space limit that keeps growing a string.
TEST(OutOfMemory, EndsWithTheMessageAndStatus3) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#endif
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        rlimit limit{512L << 20, 512L << 20};
        setrlimit(RLIMIT_AS, &limit);
        install_out_of_memory_handler();
        std::vector<str> hoard;
        for (;;) {
            str s;
            s.prepare_write(64 << 20);
            // The copy keeps the memory in use when s goes, so at 64 MB a round the 512 MB limit
            // ends the loop by the eighth.
            hoard.push_back(s);
        }
    }
    // With its own writing end open, the parent would never see the end of the pipe.
    close(pipe_fds[1]);
    std::string err;
    char buf[256];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(err, "Abnormal program termination\n");
}
