// The whole browser run on a console, from a current directory of the test's
// own, for tests of the commands: what the archivers print is kept off the
// test's output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "browser/abm.h"

// A test queues all its keys before the browser starts, and a progress line
// reads the keys typed ahead: it shows where a test sets its delay, never
// because a command ran long on a loaded machine.
inline constexpr std::chrono::milliseconds progress_never = std::chrono::hours(24);

// Runs the keys queued on the console's front end with `program`'s
// configuration on the archive, from `cwd`; gives the browser as it was left.
inline std::unique_ptr<ABM> run_browser_in(Console& console, const std::string& program, const std::string& archive,
                                           const std::string& cwd,
                                           std::chrono::milliseconds progress_delay = progress_never) {
    char* start = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    auto abm = std::make_unique<ABM>(console, program.c_str(), archive.c_str());
    abm->progress_delay = progress_delay;
    testing::internal::CaptureStdout();
    abm->run();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chdir(start), 0);
    std::free(start);
    return abm;
}
