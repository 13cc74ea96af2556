// The walk of a listing that prints each entry as it comes, while the names'
// code page may still be guessed.
#pragma once

#include <cstdint>

#include "archive/arc_browser.h"

// Calls `print` for each entry in turn.  The names before the first one the
// guess could read otherwise go out at once; from there on the directory is
// walked to its end for the guess, then again, the entries from that one on
// printed in the guessed code page.  The first `written` entries, whose
// lines went out already, are walked but not printed.
template <typename Print>
void walk_listing(ArcBrowser& a, Print&& print, int64_t written = 0) {
    int64_t printed = 0;
    bool guessed_later = false;
    while (a.next_entry()) {
        if (a.guess_names && a.names_guess.any_high()) {
            guessed_later = true;
            break;
        }
        if (printed >= written) print();
        ++printed;
    }
    if (!guessed_later) return;
    a.guess_over(UINT64_MAX);
    CodePageGuess guess = a.names_guess;
    a.guess_names = false;
    a.split_backslashes = true;
    a.detect();
    a.names_guess = guess;
    for (int64_t i = 0; i < printed && a.next_entry(); ++i) {
    }
    while (a.next_entry()) print();
}
