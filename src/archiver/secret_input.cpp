#include "archiver/secret_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archiver/file_calls.h"
#include "text/terminal_text.h"

namespace {
// Words of the archivers: unzip's are sure; 7-Zip's "Wrong password?" and
// arj's "bad file data or bad password" may mean a damaged entry too.
constexpr const char* sure_wrong_words[] = {"incorrect password", "password incorrect"};
constexpr const char* maybe_wrong_words[] = {"wrong password", "bad password"};
constexpr const char* unsure_words = "may instead be incorrect password";
constexpr const char* damage_words[] = {"bad crc", "crc error", "crc failed", "data error", "damaged",
                                        "headers error", "unexpected end", "corrupt", "invalid compressed data"};

template <size_t N>
bool holds_any(const std::string& text, const char* const (&words)[N]) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

void fold(std::string& text, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) text += static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
}

// The first bytes of a small file of /proc, or nothing.
std::string small_file(const std::string& path) {
    char text[512];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    ssize_t n = read(fd, text, sizeof text);
    close(fd);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// The password and the newline that ends it, written in one piece.
bool write_password(int fd, const Password& password) {
    char line[Password::capacity + 1];
    std::memcpy(line, password.bytes().data(), password.size());
    line[password.size()] = '\n';
    bool written = write_all(fd, line, password.size() + 1);
    explicit_bzero(line, sizeof line);
    return written;
}
}  // namespace

SecretInput::SecretInput(PasswordForm::Way way, const Password& password) : password(password) {
    if (way == PasswordForm::Way::Stdin) {
        // The pipe holds far more than a password: it is written at once,
        // and the archiver reads it, then the end.
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        made = write_password(ends[1], password);
        close(ends[1]);
        child_input = ends[0];
    } else if (way == PasswordForm::Way::Tty) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) return;
        child_input = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (child_input < 0) return;
        // Nothing typed is ever echoed back, even before the archiver turns
        // the echo off itself.
        termios modes{};
        if (tcgetattr(child_input, &modes) != 0) return;
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        if (tcsetattr(child_input, TCSANOW, &modes) != 0) return;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        made = true;
    }
}

SecretInput::~SecretInput() {
    if (child_input >= 0) close(child_input);
    if (master >= 0) close(master);
}

ChildSide SecretInput::side() {
    ChildSide side;
    (master >= 0 ? side.terminal : side.input) = child_input;
    side.output = [this](const char* data, size_t size) { take_words(data, size); };
    return side;
}

std::function<bool()> SecretInput::watch(const std::function<bool()>& keep_going) {
    return [this, keep_going] {
        answer_prompt();
        return !asked_again && (!keep_going || keep_going());
    };
}

void SecretInput::read_terminal() {
    if (master < 0) return;
    char chunk[512];
    for (;;) {
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        if (on_terminal.size() < output_kept)
            on_terminal.append(chunk, std::min(static_cast<size_t>(n), output_kept - on_terminal.size()));
        take_words(chunk, static_cast<size_t>(n));
    }
}

void SecretInput::answer_prompt() {
    if (master < 0) return;
    read_terminal();
    // The answer goes when the archiver reads its terminal: one written
    // before it has turned the echo off may be flushed with that.  Written
    // again when it was, a few times at most.
    if (prompt_waiting && answers < 3 && !asked_again && terminal_read_waiting()) {
        ++answers;
        write_password(master, password);
    }
}

// unzip writes its prompt to its standard error and reads the answer from
// its terminal; another archiver may write it on the terminal.
void SecretInput::take_prompt(const char* data, size_t size) {
    fold(prompt, data, size);
    if (prompt.size() > 4096) prompt.erase(0, prompt.size() - 4096);
    // unzip's "password incorrect--reenter: ": it asks again.
    if (prompt.find("password incorrect") != std::string::npos || prompt.find("reenter") != std::string::npos) {
        sure_wrong = asked_again = true;
        return;
    }
    // The line written last asks for the password and waits.
    size_t start = prompt.find_last_of("\r\n"), end = prompt.find_last_not_of(" \t");
    start = start == std::string::npos ? 0 : start + 1;
    bool asks = end != std::string::npos && end >= start && prompt[end] == ':' &&
                prompt.find("password", start) != std::string::npos;
    if (asks) {
        prompt.clear();
        answers = 0;
    }
    prompt_waiting = asks || (prompt_waiting && prompt.find_first_not_of(" \t\r\n") == std::string::npos);
}

// Nothing waits in the terminal's input, and a process on it sleeps in a read.
bool SecretInput::terminal_read_waiting() const {
    int queued = 0;
    struct stat st {};
    if (ioctl(child_input, TIOCINQ, &queued) != 0 || queued > 0 || fstat(child_input, &st) != 0) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool waiting = false;
    while (dirent* e = readdir(proc)) {
        if (waiting || e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::string dir = std::string("/proc/") + e->d_name;
        std::string stat_text = small_file(dir + "/stat");
        // "pid (name) state ppid pgrp session tty ...": the name may hold anything.
        size_t after_name = stat_text.rfind(')');
        long tty = 0;
        if (after_name == std::string::npos ||
            std::sscanf(stat_text.c_str() + after_name + 1, " %*c %*d %*d %*d %ld", &tty) != 1)
            continue;
        unsigned tty_major = static_cast<unsigned>(tty >> 8) & 0xFFF;
        unsigned tty_minor = (static_cast<unsigned>(tty) & 0xFF) | ((static_cast<unsigned>(tty) >> 12) & 0xFFF00);
        if (tty_major != major(st.st_rdev) || tty_minor != minor(st.st_rdev)) continue;
        std::string where = small_file(dir + "/wchan");
        waiting = where == "n_tty_read" || where == "wait_woken";
    }
    closedir(proc);
    return waiting;
}

void SecretInput::take_words(const char* data, size_t size) {
    if (master >= 0) take_prompt(data, size);
    fold(tail, data, size);
    // unzip's "bad CRC ... (may instead be incorrect password)" comes after
    // the password's check byte matched: damage, most likely.
    for (size_t at; (at = tail.find(unsure_words)) != std::string::npos;) {
        tail.erase(at, std::strlen(unsure_words));
        said_damaged = true;
    }
    sure_wrong = sure_wrong || holds_any(tail, sure_wrong_words);
    maybe_wrong = maybe_wrong || holds_any(tail, maybe_wrong_words);
    said_damaged = said_damaged || holds_any(tail, damage_words);
    // Enough to hold the longest of the words split across two pieces.
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
}

std::string SecretInput::terminal_output() const {
    std::string shown = on_terminal;
    mask_terminal_controls(shown.data(), shown.data() + shown.size(), true);
    return shown;
}

bool SecretInput::wrong() const { return sure_wrong || (maybe_wrong && !password.proven); }

bool SecretInput::damaged() const { return !wrong() && (said_damaged || maybe_wrong); }
