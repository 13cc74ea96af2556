#include "archiver/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archiver/file_calls.h"
#include "archiver/stop_signals.h"
#include "text/terminal_text.h"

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
// As system() does, the child takes a quit from the keyboard; vm stays.
struct QuitIgnored {
    struct sigaction old_quit {};
    QuitIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGQUIT, &ignore, &old_quit);
    }
    ~QuitIgnored() { sigaction(SIGQUIT, &old_quit, nullptr); }
};

// The terminal on standard input, when vm's group holds it: only then can it
// be lent to a command and taken back.
bool terminal_is_ours() { return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp(); }

// Makes `group` the terminal's foreground group.  SIGTTOU is held back, as a
// group that is not in the foreground may not do this otherwise.
void give_terminal_to(pid_t group) {
    sigset_t hold, old;
    sigemptyset(&hold);
    sigaddset(&hold, SIGTTOU);
    sigprocmask(SIG_BLOCK, &hold, &old);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// The signals as a new program expects them.
void default_signals() {
    for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: told when vm dies, however it dies, and gone already when vm
// died before it could be told.
void end_with_parent(int sig, pid_t parent) {
    prctl(PR_SET_PDEATHSIG, sig);
    if (getppid() != parent) _exit(127);
}

// In the child: a process group of its own, then the shell.
[[noreturn]] void exec_shell(const char* line, bool take_terminal, pid_t parent) {
    setpgid(0, 0);
    if (take_terminal) give_terminal_to(getpgrp());
    default_signals();
    // A viewer is ended as by a terminal that went away.
    end_with_parent(SIGHUP, parent);
    execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
    _exit(127);
}

// In the child that runs an archiver: a process group of its own, and a
// watcher that stays in it while the shell runs, so that when vm dies every
// process of the group goes, not only the shell (which may have started the
// archiver as a child of its own).  It ends as the shell ended, and stops as
// the shell stops when that wants the terminal.
[[noreturn]] void exec_watched_shell(const char* line, pid_t parent) {
    setpgid(0, 0);
    struct sigaction end_group {};
    end_group.sa_handler = [](int) { kill(0, SIGKILL); };
    sigemptyset(&end_group.sa_mask);
    sigaction(SIGUSR1, &end_group, nullptr);
    end_with_parent(SIGUSR1, parent);
    pid_t shell = fork();
    if (shell < 0) _exit(127);
    if (shell == 0) {
        signal(SIGUSR1, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, 0);
        default_signals();
        execl("/bin/sh", "sh", "-c", line, static_cast<char*>(nullptr));
        _exit(127);
    }
    default_signals();
    for (;;) {
        int wstatus = 0;
        pid_t r = waitpid(shell, &wstatus, WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) _exit(127);
        if (WIFSTOPPED(wstatus)) {
            int stop = WSTOPSIG(wstatus);
            raise(stop == SIGTTIN || stop == SIGTTOU ? stop : SIGSTOP);
            kill(shell, SIGCONT);
            continue;
        }
        if (WIFEXITED(wstatus)) _exit(WEXITSTATUS(wstatus));
        // Ended by a signal: so is the watcher, without a core of its own.
        int sig = WTERMSIG(wstatus);
        struct rlimit no_core {};
        setrlimit(RLIMIT_CORE, &no_core);
        signal(sig, SIG_DFL);
        raise(sig);
        _exit(128 + sig);
    }
}

int status_of(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// While it lives, the end (or stop) of a child wakes `wait`: SIGCHLD is held
// back outside the wait and let in during it, so none comes between a look
// at the child and the wait and is missed.
class ChildWakes {
public:
    ChildWakes() {
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigemptyset(&wake.sa_mask);
        sigaction(SIGCHLD, &wake, &old_action);
        sigset_t hold;
        sigemptyset(&hold);
        sigaddset(&hold, SIGCHLD);
        sigprocmask(SIG_BLOCK, &hold, &waiting_mask);
        sigdelset(&waiting_mask, SIGCHLD);
    }
    ~ChildWakes() {
        sigset_t hold;
        sigemptyset(&hold);
        sigaddset(&hold, SIGCHLD);
        sigprocmask(SIG_UNBLOCK, &hold, nullptr);
        sigaction(SIGCHLD, &old_action, nullptr);
    }
    ChildWakes(const ChildWakes&) = delete;
    ChildWakes& operator=(const ChildWakes&) = delete;
    // Until a child ends or stops, a signal comes, a descriptor is ready or
    // the time is up; the count of descriptors ready.
    int wait(pollfd* fds, nfds_t count, int milliseconds) {
        timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        return ppoll(fds, count, &limit, &waiting_mask);
    }

private:
    struct sigaction old_action {};
    sigset_t waiting_mask;
};

// The longest wait between two looks at what asks a command to end.
constexpr int look_every_ms = 100;

// A process of the group is still running: zombies do not count, since
// those that another parent inherited may never be reaped.
bool group_running(pid_t group) {
    if (kill(-group, 0) != 0) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return true;
    bool found = false;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        char text[512];
        int fd = open((std::string("/proc/") + e->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) continue;
        text[n] = 0;
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const char* after_name = std::strrchr(text, ')');
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (after_name && std::sscanf(after_name + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

// Ends the command's process group, SIGTERM first and SIGKILL for what is
// still there after a second, and reaps the shell.  Waits (a second at most)
// until nothing of the group runs, so that nothing writes into a private
// folder after it is removed.
void end_group(pid_t pid, ChildWakes& wakes) {
    int wstatus = 0;
    bool reaped = false;
    kill(-pid, SIGTERM);
    kill(-pid, SIGCONT);
    for (int i = 0; i < 100; ++i) {
        if (!reaped && waitpid(pid, &wstatus, WNOHANG) == pid) reaped = true;
        if (reaped && !group_running(pid)) return;
        // The shell's end wakes us; what it started is looked for again.
        wakes.wait(nullptr, 0, 10);
    }
    kill(-pid, SIGKILL);
    while (!reaped) {
        pid_t r = waitpid(pid, &wstatus, 0);
        reaped = r == pid || (r < 0 && errno != EINTR);
    }
    for (int i = 0; i < 100 && group_running(pid); ++i) wakes.wait(nullptr, 0, 10);
}

// Why a command under way must be ended now, in words that follow "was";
// empty when it may go on.
std::string reason_to_end(const std::function<bool()>& keep_going) {
    if (int sig = pending_stop_signal())
        return sig == SIGHUP ? "ended: the terminal went away" : "ended: vm was told to end";
    if (interrupt_pending()) return "cancelled by Ctrl+C";
    if (keep_going && !keep_going()) return "cancelled";
    return std::string();
}

// One look at a command under way: true when it has ended, its wait status
// in `wstatus`.  `why` says why it must be ended now, if it must.
bool has_ended(pid_t pid, int& wstatus, const std::function<bool()>& keep_going, std::string& why) {
    why = reason_to_end(keep_going);
    if (!why.empty()) return false;
    pid_t r = waitpid(pid, &wstatus, WNOHANG | WUNTRACED);
    if (r < 0 && errno != EINTR) wstatus = -1;  // neither an exit nor a signal: "could not run"
    if (r != pid) return r < 0 && errno != EINTR;
    if (!WIFSTOPPED(wstatus)) return true;
    // A group that is not the terminal's stops when it reads or sets the
    // terminal: it would wait for ever.
    if (WSTOPSIG(wstatus) == SIGTTIN || WSTOPSIG(wstatus) == SIGTTOU)
        why = "ended: it wanted the terminal";
    return false;
}

// Starts the shell on the line in a group of its own; the parent sets the
// group too, so that it stands before either goes on.
pid_t start_shell(const char* line, bool take_terminal, int out, const ChildSide& side = {}) {
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A session of its own first: the parent does not set its group then.
        if (side.terminal >= 0 && (setsid() < 0 || ioctl(side.terminal, TIOCSCTTY, 0) != 0)) _exit(127);
        if (out >= 0) {
            int nothing = side.input >= 0 ? side.input : open("/dev/null", O_RDONLY);
            if (nothing >= 0) dup2(nothing, 0);
            dup2(out, 1);
            dup2(out, 2);
        }
        if (out >= 0) exec_watched_shell(line, parent);
        exec_shell(line, take_terminal, parent);
    }
    if (pid > 0 && side.terminal < 0) {
        setpgid(pid, pid);
        if (take_terminal) give_terminal_to(pid);
    }
    return pid;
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
    CommandUnderWay under_way;
    if (command_should_end()) return -1;
    QuitIgnored quiet;
    ChildWakes wakes;
    bool lend = terminal_is_ours();
    pid_t pid = start_shell(line, lend, -1);
    if (pid < 0) return -1;
    int wstatus = 0, status = -1;
    for (;;) {
        pid_t r = waitpid(pid, &wstatus, WNOHANG | (lend ? WUNTRACED : 0));
        if (r == pid && WIFSTOPPED(wstatus)) {
            // Ctrl+Z in the viewer: vm's own group stops too, as it would
            // have had the viewer been in it, so that the user's shell
            // takes the terminal back; when it goes on, so does the viewer.
            give_terminal_to(getpgrp());
            kill(0, SIGTSTP);
            give_terminal_to(pid);
            kill(-pid, SIGCONT);
            continue;
        }
        if (r == pid) {
            status = status_of(wstatus);
            break;
        }
        if (r < 0 && errno != EINTR) break;
        if (!reason_to_end({}).empty()) {
            end_group(pid, wakes);
            break;
        }
        wakes.wait(nullptr, 0, look_every_ms);
    }
    if (lend) give_terminal_to(getpgrp());
    return status;
}

namespace {
// What the command writes, on its way to our standard output: nothing in it
// drives the terminal, and a character split between two reads is masked
// whole.
class EchoMasked {
public:
    void take(const char* data, size_t size) {
        pending.append(data, size);
        size_t whole = pending.size() - incomplete_utf8_tail(pending.data(), pending.data() + pending.size());
        write_out(whole);
    }
    void finish() { write_out(pending.size()); }

private:
    void write_out(size_t count) {
        mask_terminal_controls(pending.data(), pending.data() + count, true);
        // A terminal that went away only loses the output.
        write_all(1, pending.data(), count);
        pending.erase(0, count);
    }
    std::string pending;
};
}  // namespace

ShellRun run_shell_echoed(const char* line, const std::function<bool()>& keep_going, bool keep_output,
                          const ChildSide& side) {
    CommandUnderWay under_way;
    ShellRun run;
    run.why_ended = reason_to_end(keep_going);
    if (!run.why_ended.empty()) {
        run.cancelled = true;
        return run;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return run;
    std::fflush(stdout);
    QuitIgnored quiet;
    ChildWakes wakes;
    pid_t pid = start_shell(line, false, ends[1], side);
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return run;
    }
    LastLine last;
    EchoMasked echo;
    bool ended = false, open = true;
    int wstatus = 0;
    std::string why;
    std::vector<char> chunk(1 << 16);
    auto read_some = [&] {
        ssize_t n = read(ends[0], chunk.data(), chunk.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        if (n <= 0) return !(open = false);
        echo.take(chunk.data(), static_cast<size_t>(n));
        last.take(chunk.data(), static_cast<size_t>(n));
        if (side.output) side.output(chunk.data(), static_cast<size_t>(n));
        if (keep_output && run.output.size() < output_kept)
            run.output.append(chunk.data(), std::min(static_cast<size_t>(n), output_kept - run.output.size()));
        return true;
    };
    while (!ended && why.empty()) {
        ended = has_ended(pid, wstatus, keep_going, why);
        if (ended || !why.empty()) break;
        // Woken by the output, by the command's end, or to ask again.
        pollfd p{ends[0], POLLIN, 0};
        if (wakes.wait(&p, open ? 1 : 0, look_every_ms) > 0) read_some();
    }
    // What is left in the pipe is read and we stop, even if something the
    // command started keeps the pipe open.
    if (ended)
        for (pollfd p{ends[0], POLLIN, 0}; open && poll(&p, 1, 0) > 0 && read_some();) p.revents = 0;
    echo.finish();
    mask_terminal_controls(run.output.data(), run.output.data() + run.output.size(), true);
    close(ends[0]);
    if (!why.empty()) {
        end_group(pid, wakes);
        run.cancelled = true;
        run.why_ended = why;
    } else if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) {
        run.status = status_of(wstatus);
    }
    run.last_line = last.result();
    return run;
}
