#pragma once

// The signal of a command that the definition file does not provide: three
// tones, here the terminal bell three times, each followed by 200 ms.
void sound_unavailable_tones();
