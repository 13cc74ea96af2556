// vm FILE: browses an archive full-screen, or hands any other file to the
// configured viewer.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "browser/abm.h"
#include "browser/terminal_frontend.h"
#include "setup/find_on_path.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"
#include "text/code_page.h"
#include "text/out_of_memory.h"

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    // --names=CP reads the names in that code page, --names=auto guesses it.
    std::optional<CodePage> names;
    bool names_given = false;
    if (argc >= 2 && std::strncmp(argv[1], "--names=", 8) == 0) {
        if (!read_names_value(argv[1] + 8, names)) {
            std::fprintf(stderr, "vm: unknown code page in %s\n", argv[1]);
            return 2;
        }
        names_given = true;
        --argc;
        ++argv;
    }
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
    if (names_given) browser.names_asked = names;
    if (browser.valid())
        browser.run();
    else
        run_viewer(argv[1]);
    return 0;
}
