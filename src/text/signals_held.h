// A hangup, a stop or a resize is the main thread's to see: the wait it is
// in (a key, an archiver) ends when the signal comes to its thread.  Threads
// started while one of these lives inherit a mask that keeps every signal
// off them.
#pragma once

#include <pthread.h>
#include <signal.h>

struct SignalsHeld {
    sigset_t before;
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};
