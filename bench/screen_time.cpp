// Times a full-screen program on a terminal of a chosen size, as a user sees
// it: the program runs on a new pty of ROWS x COLUMNS and the time is taken
// when its output has shown every MARK (for vm: a name on the first screen
// and the key bar, which is drawn last).
//   screen_time ROWS COLUMNS MARK... -- PROGRAM [ARG...]
// prints "first screen MS ms" and leaves at once (the program is killed, not
// waited for, so that timing the whole run of this tool times the first
// screen).  With --end LAST before the sizes it then presses End, waits for
// LAST (the last entry's name), presses F10, waits for the program to end and
// prints "end MS ms" (from the start) and "peak KIB KiB" (the program's peak
// resident memory).  --key SEQUENCE, before --end, presses that key instead
// of End (F2 opens vm's folder view: "\033OQ").
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int give_up_ms = 30000;

struct Session {
    int master = -1;
    pid_t child = -1;
    Clock::time_point start;
    std::string output;
};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Shows the end of what the program wrote, control bytes escaped, to tell why
// a mark did not come.
void show_tail(const std::string& output) {
    size_t from = output.size() > 1500 ? output.size() - 1500 : 0;
    std::string shown;
    for (size_t i = from; i < output.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(output[i]);
        if (c < 32 || c == 127) {
            shown += "\\x";
            shown += "0123456789abcdef"[c >> 4];
            shown += "0123456789abcdef"[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    std::fprintf(stderr, "screen_time: last output: %s\n", shown.c_str());
}

// Reads the program's output until every mark has appeared after `from`;
// false if the program ends or the time runs out first.
bool wait_for(Session& s, const std::vector<std::string>& marks, size_t from) {
    std::vector<char> buffer(65536);
    for (;;) {
        bool all = true;
        for (const std::string& m : marks) all = all && s.output.find(m, from) != std::string::npos;
        if (all) return true;
        int left = give_up_ms - static_cast<int>(ms_since(s.start));
        if (left <= 0) return false;
        pollfd p{s.master, POLLIN, 0};
        int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = read(s.master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        s.output.append(buffer.data(), static_cast<size_t>(n));
    }
}

bool press(const Session& s, const char* keys) {
    size_t length = std::strlen(keys);
    return write(s.master, keys, length) == static_cast<ssize_t>(length);
}

// Waits for the program to end after F10, reading what it still writes so
// that it never blocks on a full terminal; kills it after ten seconds.
bool wait_for_exit(Session& s, rusage& usage) {
    std::vector<char> buffer(65536);
    auto asked = Clock::now();
    for (;;) {
        int status = 0;
        pid_t done = wait4(s.child, &status, WNOHANG, &usage);
        if (done == s.child) return WIFEXITED(status);
        if (ms_since(asked) > 10000) {
            kill(s.child, SIGKILL);
            wait4(s.child, &status, 0, &usage);
            return false;
        }
        pollfd p{s.master, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(s.master, buffer.data(), buffer.size()) <= 0) {
            // The terminal is closed: the program is ending.
            wait4(s.child, &status, 0, &usage);
            return WIFEXITED(status);
        }
    }
}

int usage_error() {
    std::fputs("usage: screen_time [--key SEQUENCE] [--end LAST] ROWS COLUMNS MARK... -- PROGRAM [ARG...]\n", stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int a = 1;
    const char* last = nullptr;
    // Another key than End to press, as the terminal sends it.
    const char* key = "\033[4~";
    if (a + 1 < argc && std::strcmp(argv[a], "--key") == 0) {
        key = argv[a + 1];
        a += 2;
    }
    if (a + 1 < argc && std::strcmp(argv[a], "--end") == 0) {
        last = argv[a + 1];
        a += 2;
    }
    if (a + 2 >= argc) return usage_error();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::atoi(argv[a]));
    size.ws_col = static_cast<unsigned short>(std::atoi(argv[a + 1]));
    a += 2;
    std::vector<std::string> marks;
    while (a < argc && std::strcmp(argv[a], "--") != 0) marks.push_back(argv[a++]);
    if (a + 1 >= argc || marks.empty() || size.ws_row == 0 || size.ws_col == 0) return usage_error();
    char** program = argv + a + 1;

    Session s;
    s.start = Clock::now();
    s.child = forkpty(&s.master, nullptr, nullptr, &size);
    if (s.child < 0) {
        std::perror("screen_time: forkpty");
        return 1;
    }
    if (s.child == 0) {
        // The size comes from the terminal, as for a user, not from these.
        unsetenv("LINES");
        unsetenv("COLUMNS");
        execvp(program[0], program);
        std::perror(program[0]);
        _exit(127);
    }
    if (!wait_for(s, marks, 0)) {
        std::fprintf(stderr, "screen_time: the first screen did not come\n");
        show_tail(s.output);
        kill(s.child, SIGKILL);
        return 1;
    }
    std::printf("first screen %.1f ms\n", ms_since(s.start));
    if (!last) {
        std::fflush(stdout);
        kill(s.child, SIGKILL);
        return 0;
    }
    size_t pressed_at = s.output.size();
    if (!press(s, key) || !wait_for(s, {last}, pressed_at)) {
        std::fprintf(stderr, "screen_time: End did not show %s\n", last);
        show_tail(s.output);
        kill(s.child, SIGKILL);
        return 1;
    }
    std::printf("end %.1f ms\n", ms_since(s.start));
    rusage usage{};
    if (!press(s, "\033[21~") || !wait_for_exit(s, usage)) {
        std::fprintf(stderr, "screen_time: the program did not quit on F10\n");
        return 1;
    }
    std::printf("peak %ld KiB\n", usage.ru_maxrss);
    return 0;
}
