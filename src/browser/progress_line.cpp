/*
 * Shows how far a command has come while descriptor 1 points at /dev/null. The constructor keeps a
 * duplicate of the screen's descriptor, update() switches to it just long enough to draw, and the
 * destructor puts it back for good. ScreenBack makes the same switch for code that must draw
 * during the command, finding the line through `active`. Each switch flushes stdout first, so that
 * buffered text goes where it was meant to go.
 */
#include "browser/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "archiver/message_text.h"
#include "browser/layout.h"
#include "browser/name_cells.h"
#include "browser/palette.h"

namespace {
constexpr uint8_t attr_progress = Palette::bar;
}  // namespace

ProgressLine* ProgressLine::active = nullptr;

ProgressLine::ScreenBack::ScreenBack() {
    // With no line active, or nothing redirected, descriptor 1 is left alone.
    if (!active || active->screen_output < 0) return;
    std::fflush(stdout);
    nowhere = fcntl(1, F_DUPFD_CLOEXEC, 0);
    if (nowhere >= 0) dup2(active->screen_output, 1);
}

ProgressLine::ScreenBack::~ScreenBack() {
    if (nowhere < 0) return;
    std::fflush(stdout);
    dup2(nowhere, 1);
    close(nowhere);
}

ProgressLine::ProgressLine(Console& c, std::string what, std::chrono::milliseconds wait)
    : console(c), command(std::move(what)), delay(wait), start(std::chrono::steady_clock::now()) {
    active = this;
    // What the archivers write would land on vm's screen: it goes nowhere
    // until the command is done.
    std::fflush(stdout);
    int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The duplicate closes on exec, so programs started meanwhile do not inherit the screen
    // through it. If /dev/null did not open, -1 records that nothing was redirected.
    screen_output = nowhere >= 0 ? fcntl(1, F_DUPFD_CLOEXEC, 0) : -1;
    if (screen_output >= 0) dup2(nowhere, 1);
    if (nowhere >= 0) close(nowhere);
}

ProgressLine::~ProgressLine() {
    // A line made later may have taken the place, and it stays active.
    if (active == this) active = nullptr;
    std::fflush(stdout);
    if (screen_output >= 0) {
        dup2(screen_output, 1);
        close(screen_output);
    }
}

bool ProgressLine::update(int64_t done, int64_t all, const std::string& name) {
    // Once cancelled, each further call says so again without drawing.
    if (stopped) return false;
    // A command that ends within the delay draws nothing, and until then no key is read here.
    if (std::chrono::steady_clock::now() - start < delay) return true;
    int columns = console.columns(), last = Layout{columns, console.rows()}.key_bar();
    std::string head = " " + command + ": " + grouped(done) + " of " + grouped(all) + "  ";
    std::string tail = "  Esc cancels ";
    std::vector<Cell> line = name_cells(head, attr_progress);
    // The name gets the columns that the head and tail leave, and loses its beginning if it needs
    // more.
    std::vector<Cell> shown = fit_cut_front(name_cells(name, attr_progress),
                                            columns - static_cast<int>(line.size() + tail.size()), attr_progress);
    line.insert(line.end(), shown.begin(), shown.end());
    std::vector<Cell> end = name_cells(tail, attr_progress);
    line.insert(line.end(), end.begin(), end.end());
    line.resize(static_cast<size_t>(columns), Cell{' ', attr_progress});
    console.put_cells(last, 0, line.data(), columns);
    // The screen goes to the terminal, and only the screen.
    std::fflush(stdout);
    // Remembers where output goes now, to return to it after drawing.
    int nowhere = screen_output >= 0 ? fcntl(1, F_DUPFD_CLOEXEC, 0) : -1;
    if (nowhere >= 0) dup2(screen_output, 1);
    console.show();
    drawn = true;
    // Other keys typed meanwhile wait for the list, in their order.
    std::vector<Key> typed_ahead;
    // Esc or a lost keyboard ends the reading at once, so keys behind it are not taken here.
    while (!stopped && console.key_waiting()) {
        Key key = console.read_key();
        if (key.is(key::Esc) || key.gone())
            stopped = true;
        else
            typed_ahead.push_back(key);
    }
    console.give_back(typed_ahead);
    std::fflush(stdout);
    if (nowhere >= 0) {
        dup2(nowhere, 1);
        close(nowhere);
    }
    return !stopped;
}
