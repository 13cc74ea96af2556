/*
 * Acts on a stop signal or notes it, according to a shared depth. At depth 0 the handler ends the
 * process through die_by; above 0 it only sets a flag, to be polled later. CommandUnderWay raises
 * the depth and CommandPaused sets it to 0 for a while, so their lifetimes must nest.
 */
#include "archiver/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {
volatile sig_atomic_t depth = 0;          // commands under way
volatile sig_atomic_t stop_signal = 0;    // SIGHUP or SIGTERM, noted
volatile sig_atomic_t interrupted = 0;    // SIGINT, noted
void (*volatile give_back)() = nullptr;

[[noreturn]] void die_by(int sig) {
    if (give_back) give_back();
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // The handler runs with its own signal blocked: without this, raise would leave the signal
    // pending and _exit would end the process instead.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void on_stop_signal(int sig) {
    if (depth == 0) die_by(sig);
    if (sig == SIGINT)
        interrupted = 1;
    else if (stop_signal == 0)
        stop_signal = sig;
}
}  // namespace

void install_stop_signals(void (*give_back_terminal)()) {
    if (give_back_terminal) give_back = give_back_terminal;
    for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
        struct sigaction action {};
        action.sa_handler = on_stop_signal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a wait or a read comes back at once to look.
        sigaction(sig, &action, nullptr);
    }
}

CommandUnderWay::CommandUnderWay() {
    if (depth == 0) interrupted = 0;
    depth = depth + 1;
}

CommandUnderWay::~CommandUnderWay() { depth = depth - 1; }

CommandPaused::CommandPaused() : depth_before(depth) { depth = 0; }

CommandPaused::~CommandPaused() { depth = depth_before; }

int pending_stop_signal() { return stop_signal; }

bool interrupt_pending() { return interrupted != 0; }

void end_by_pending_signal() {
    if (stop_signal != 0) die_by(stop_signal);
}
