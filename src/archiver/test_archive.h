// Test: the kind's test command (the "test" line of the definition file)
// runs over the archive as it stands, in a private folder of its own; the
// entries that its output calls bad are looked up among the archive's.
#pragma once

#include "archiver/progress.h"
#include "archiver/test_report.h"

class ArcBrowser;
class PasswordRun;

class ArchiveTest {
public:
    // `archive` is read for its path, kind and names; `run` hands the
    // archiver the password where an entry (or the directory) is encrypted,
    // and tells how the test ended.
    ArchiveTest(const ArcBrowser& archive, PasswordRun& run) : archive(archive), runner(run) {}

    // 1 when the archiver found no error; 0, with the run's trouble, when no
    // test could run.
    int run(TestReport& report, const Progress& progress = {});

private:
    const ArcBrowser& archive;
    PasswordRun& runner;
};
