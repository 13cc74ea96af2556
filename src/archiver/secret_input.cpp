#include "archiver/secret_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// Words of the archivers: unzip's are sure; 7-Zip's "Wrong password?" and
// arj's "bad file data or bad password" may mean a damaged entry too.
constexpr const char* sure_wrong_words[] = {"incorrect password", "password incorrect"};
constexpr const char* maybe_wrong_words[] = {"wrong password", "bad password"};
constexpr const char* damage_words[] = {"bad crc", "crc error", "crc failed", "data error", "damaged",
                                        "headers error", "unexpected end", "corrupt"};

template <size_t N>
bool holds_any(const std::string& text, const char* const (&words)[N]) {
    for (const char* w : words)
        if (text.find(w) != std::string::npos) return true;
    return false;
}

void fold(std::string& text, const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) text += static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
}

// Writes all of it; false when it could not.
bool write_whole(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The password and the newline that ends it, written in one piece.
bool write_password(int fd, const Password& password) {
    char line[Password::capacity + 1];
    std::memcpy(line, password.bytes().data(), password.size());
    line[password.size()] = '\n';
    bool written = write_whole(fd, line, password.size() + 1);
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

void SecretInput::answer_prompt() {
    if (master < 0) return;
    char chunk[512];
    for (;;) {
        ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        take_prompt(chunk, static_cast<size_t>(n));
    }
}

// unzip writes its prompt to its standard error and reads the answer from
// its terminal; another archiver may write it on the terminal.
void SecretInput::take_prompt(const char* data, size_t size) {
    fold(prompt, data, size);
    if (prompt.size() > 4096) prompt.erase(0, prompt.size() - 4096);
    if (holds_any(prompt, sure_wrong_words) || prompt.find("reenter") != std::string::npos) {
        sure_wrong = asked_again = true;
        return;
    }
    size_t end = prompt.find_last_not_of(" \t");
    if (end == std::string::npos || prompt[end] != ':' || prompt.find("password") == std::string::npos) return;
    prompt.clear();
    write_password(master, password);
}

void SecretInput::take_words(const char* data, size_t size) {
    if (master >= 0) take_prompt(data, size);
    fold(tail, data, size);
    sure_wrong = sure_wrong || holds_any(tail, sure_wrong_words);
    maybe_wrong = maybe_wrong || holds_any(tail, maybe_wrong_words);
    said_damaged = said_damaged || holds_any(tail, damage_words);
    // Enough to hold the longest of the words split across two pieces.
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
}

bool SecretInput::wrong() const { return sure_wrong || (maybe_wrong && !password.proven); }

bool SecretInput::damaged() const { return !wrong() && (said_damaged || maybe_wrong); }
