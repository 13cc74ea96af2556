// SIGHUP, SIGTERM and SIGINT.  While nothing runs they end vm at once, after
// the terminal is given back.  While a command is under way (an archiver or
// the viewer, a copy for a delete) they are only noted: the command is ended
// and its private folder removed first.  A hangup or a SIGTERM then ends vm
// with that signal; a Ctrl+C only cancels the command, and vm goes on.
#pragma once

#include <csignal>

// Installs the handlers; `give_back_terminal`, when given, runs before a
// signal ends vm.  Called again it only replaces the function.
void install_stop_signals(void (*give_back_terminal)() = nullptr);

// While one of these lives, the signals are noted instead of acted on.  The
// outermost one forgets a Ctrl+C that came before it.
struct CommandUnderWay {
    CommandUnderWay();
    ~CommandUnderWay();
    CommandUnderWay(const CommandUnderWay&) = delete;
    CommandUnderWay& operator=(const CommandUnderWay&) = delete;
};

// Inside a command, a stretch that waits for the user as the list does (an
// archive opened from an entry is browsed): the signals act at once again.
struct CommandPaused {
    CommandPaused();
    ~CommandPaused();
    CommandPaused(const CommandPaused&) = delete;
    CommandPaused& operator=(const CommandPaused&) = delete;
    sig_atomic_t depth_before;
};

// The hangup or SIGTERM that came during a command; 0 for none.
int pending_stop_signal();
// A Ctrl+C came during the command.
bool interrupt_pending();
// Either of them: what runs now should end.
inline bool command_should_end() { return pending_stop_signal() != 0 || interrupt_pending(); }

// Ends vm by the pending stop signal, as the signal itself would have (the
// terminal given back first); returns when there is none.
void end_by_pending_signal();
