// The browser on one of the archives of tests/fixtures/names/ with the
// shipped definitions, from a current directory of its own; the viewer
// appends what it is shown to a file.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "browser/abm.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/temp_dir.h"

struct NamesBrowser {
    TempDir dir, cwd;
    MemoryFrontend frontend;
    Console console{frontend};
    std::string archive;
    std::string viewed = dir.file("viewed");

    explicit NamesBrowser(const std::string& fixture) : archive(dir.file(fixture)) {
        frontend.keys_only_when_read = true;
        dir.write(fixture, read_whole_file(std::string(VM_SOURCE_DIR) + "/tests/fixtures/names/" + fixture));
        dir.write("viewer", "#!/bin/sh\ncat \"$1\" >> '" + viewed + "'\n", true);
        mkdir(dir.file("view").c_str(), 0700);
        dir.write("vm.cfg", std::string(VM_SOURCE_DIR) + "/archivers.def\n" + dir.file("view") + "\n" + dir.file("viewer") + "\n");
    }
    std::unique_ptr<ABM> run() { return run_browser_in(console, dir.file("vm"), archive, cwd.path); }
};
