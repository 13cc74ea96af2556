/*
 * Sounds three spaced bells on the terminal.
 */
#include "archiver/tones.h"

#include <time.h>

#include <cstdio>

void sound_unavailable_tones() {
    for (int tone = 0; tone < 3; ++tone) {
        std::fputc('\a', stdout);
        std::fflush(stdout);
        timespec pause{0, 200 * 1000 * 1000};
        // An interrupted sleep resumes with the time left.
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
}
