#pragma once

// Makes exhausted memory end the run with "Abnormal program termination"
// on the error output and exit status 3.
void install_out_of_memory_handler();
