/*
 * Ends the process when operator new cannot get memory, running the cleanup first if one is set.
 */
#include "text/out_of_memory.h"

#include <unistd.h>

#include <new>

namespace {
void (*cleanup_before_exit)() = nullptr;

[[noreturn]] void out_of_memory() {
    if (cleanup_before_exit) cleanup_before_exit();
    static const char message[] = "Abnormal program termination\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    // _exit runs no atexit handlers or static destructors, which might allocate again.
    _exit(3);
}
}  // namespace

void install_out_of_memory_handler() { std::set_new_handler(out_of_memory); }

void set_out_of_memory_cleanup(void (*cleanup)()) { cleanup_before_exit = cleanup; }
