#pragma once

// Makes exhausted memory end the run with "Abnormal program termination"
// on the error output and exit status 3.
void install_out_of_memory_handler();

// Runs before the message: gives the terminal back, for instance.
void set_out_of_memory_cleanup(void (*cleanup)());
