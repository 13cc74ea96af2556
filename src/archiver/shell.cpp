#include "archiver/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "archiver/file_calls.h"

std::string sh_quote(const char* value) {
    std::string word = "'";
    for (const char* p = value; *p; ++p) {
        if (*p == '\'')
            word += "'\\''";
        else
            word += *p;
    }
    word += '\'';
    return word;
}

namespace {
// As system() does: the child takes the keyboard's signals, we wait.
struct KeyboardSignalsIgnored {
    struct sigaction old_int {}, old_quit {};
    KeyboardSignalsIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);
    }
    ~KeyboardSignalsIgnored() {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
    }
};

[[noreturn]] void exec_shell(const char* line) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
    _exit(127);
}

int status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

int wait_for(pid_t pid) {
    int wstatus = 0;
    pid_t r;
    do {
        r = waitpid(pid, &wstatus, 0);
    } while (r < 0 && errno == EINTR);
    return r == pid ? status_of(wstatus) : -1;
}

// Collects the last line that holds more than blanks; a carriage return
// starts the line again, as it does on the terminal.
class LastLine {
public:
    void take(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            char c = data[i];
            if (c == '\n' || c == '\r') {
                finish();
            } else if (current.size() < 400) {
                current += c;
            }
        }
    }
    std::string result() {
        finish();
        return last;
    }

private:
    void finish() {
        if (current.find_first_not_of(" \t") != std::string::npos) last = current;
        current.clear();
    }
    std::string current, last;
};
}  // namespace

int run_shell(const char* line) {
    KeyboardSignalsIgnored quiet;
    pid_t pid = fork();
    if (pid == 0) exec_shell(line);
    return pid > 0 ? wait_for(pid) : -1;
}

ShellRun run_shell_echoed(const char* line, const std::function<bool()>& keep_going) {
    ShellRun run;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return run;
    std::fflush(stdout);
    KeyboardSignalsIgnored quiet;
    pid_t pid = fork();
    if (pid == 0) {
        // A command that can be cancelled runs in a group of its own, which
        // can be ended whole; the keyboard is vm's meanwhile, so it reads
        // nothing from it (in the background it would be stopped for trying).
        if (keep_going) {
            setpgid(0, 0);
            int nothing = open("/dev/null", O_RDONLY);
            if (nothing >= 0) dup2(nothing, 0);
        }
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        exec_shell(line);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return run;
    }
    if (keep_going) setpgid(pid, pid);
    LastLine last;
    bool ended = false;
    int wstatus = 0;
    std::vector<char> chunk(4096);
    auto asked = std::chrono::steady_clock::now();
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (!ended && keep_going && now - asked >= std::chrono::milliseconds(100)) {
            asked = now;
            // Asked to stop: the group is ended, and killed when it stays.
            if (run.cancelled) kill(-pid, SIGKILL);
            else if (!keep_going()) {
                run.cancelled = true;
                kill(-pid, SIGTERM);
                asked = now + std::chrono::milliseconds(900);
            }
        }
        pollfd p{ends[0], POLLIN, 0};
        int ready = poll(&p, 1, ended ? 0 : 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            ssize_t n = read(ends[0], chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // A terminal that went away only loses the output.
            write_all(1, chunk.data(), static_cast<size_t>(n));
            last.take(chunk.data(), static_cast<size_t>(n));
            continue;
        }
        // Nothing more to read now: once the command has ended, what is left
        // in the pipe has been read and we stop.
        if (ended || ready < 0) break;
        pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid) ended = true;
    }
    close(ends[0]);
    run.status = ended ? status_of(wstatus) : wait_for(pid);
    run.last_line = last.result();
    return run;
}
