// vm FILE: browses an archive full-screen, or hands any other file to the
// configured viewer.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "archiver/stop_signals.h"
#include "browser/abm.h"
#include "browser/key_lines.h"
#include "browser/terminal_frontend.h"
#include "setup/command_line.h"
#include "setup/find_on_path.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"
#include "text/out_of_memory.h"

namespace {
// The program path serves only to name the configuration file in the text: /usr/bin/vm is shown as
// /usr/bin/vm.cfg.
void usage(std::FILE* out, const std::string& program) {
    std::vector<std::string> body{
        "Browses an archive (pak, zip, lzh, arj, hyp, zoo, rar, also behind a program or script stub; 7z, cab,",
        "iso; tar, tar.gz, tar.bz2, tar.xz, tar.zst, ar and .deb, cpio) full-screen;",
        "any other file goes to the configured viewer.",
        "",
        "Keys:"};
    for (const std::string& l : key_lines()) body.push_back(l);
    body.push_back("");
    body.push_back("Files:");
    body.push_back("  " + ProgramConfig::file_name(program));
    body.push_back("      three lines: the archiver definition file, the view directory, the viewer command;");
    body.push_back("      a fourth, names=CP, reads the names in that code page");
    body.push_back("  the definition file it names: the archivers' command lines for each kind");
    print_usage(out, "Usage: vm [OPTION]... FILE", body);
}
}  // namespace

int main(int argc, char** argv) {
    install_out_of_memory_handler();
    install_stop_signals();
    std::string program = program_path(argv[0]);
    CommandLine line = read_command_line(argc, argv);
    // An error wins over --help and --version: "vm --help --bogus" has help recorded when the
    // reading stops, yet it prints the error and ends with status 2.
    if (!line.error.empty()) {
        std::fprintf(stderr, "vm: %s\n", line.error.c_str());
        usage(stderr, program);
        return 2;
    }
    if (line.has("help")) {
        usage(stdout, program);
        return 0;
    }
    if (line.has("version")) {
        std::printf("%s\n", version_text);
        return 0;
    }
    std::optional<CodePage> names;
    // For --names=auto this succeeds and leaves `names` empty, just as it is without the option,
    // so has("names") must tell the two apart further down.
    if (line.has("names") && !read_names_value(line.value("names"), names)) {
        std::fprintf(stderr, "vm: unknown code page in --names=%s\n", line.value("names").c_str());
        usage(stderr, program);
        return 2;
    }
    // A bare "vm" or "vm --" is no error: it prints the banner and ends with status 0.
    if (!line.file) {
        std::printf("Velmora/2 v0.01 (c) 2026 vm developers\n");
        std::printf("Run: vm <filename.ext>\n");
        return 0;
    }
    // The browser is given a pointer into this string, or null when nothing was found, so `found`
    // has to be declared before it and outlive it.
    std::optional<std::string> found = find_on_path(line.file);
    TerminalFrontend terminal;
    Console console(terminal);
    ABM browser(console, program.c_str(), found ? found->c_str() : nullptr);
    if (line.has("names")) browser.names_asked = names;
    // The viewer gets the name as it was typed, not the path found above, and its exit status is
    // not passed on.
    if (browser.valid())
        browser.run();
    else
        run_viewer(line.file);
    // A hangup or SIGTERM that came while a command ran ends vm now, as
    // the signal would have.
    end_by_pending_signal();
    return 0;
}
