// vm FILE: browses an archive full-screen, or hands any other file to the
// configured viewer.
#include <cstdio>
#include <optional>
#include <string>

#include "archiver/stop_signals.h"
#include "browser/abm.h"
#include "browser/terminal_frontend.h"
#include "setup/find_on_path.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"
#include "text/out_of_memory.h"

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    install_stop_signals();
    if (argc < 2) {
        std::printf("Velmora/2 v0.01 (c) 2026 vm developers\n");
        std::printf("Run: vm <filename.ext>\n");
        return 0;
    }
    std::string program = program_path(argv[0]);
    std::optional<std::string> found = find_on_path(argv[1]);
    TerminalFrontend terminal;
    Console console(terminal);
    ABM browser(console, program.c_str(), found ? found->c_str() : nullptr);
    if (browser.valid())
        browser.run();
    else
        run_viewer(argv[1]);
    // A hangup or SIGTERM that came while a command ran ends vm now, as
    // the signal would have.
    end_by_pending_signal();
    return 0;
}
