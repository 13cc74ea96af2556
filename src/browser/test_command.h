// Test (Shift+F3): the kind's test command with the progress line, then a
// screen of its own with the result; the entries it calls bad are marked on
// the list, and the archiver's whole output is one key away in the viewer.
#pragma once

#include "archiver/command_outcome.h"
#include "archiver/test_report.h"

class ABM;

class TestCommand {
public:
    explicit TestCommand(ABM& abm) : abm(abm) {}
    CommandOutcome run();

private:
    // The result until a key other than V; V shows the whole output in the viewer.
    void show_result(const TestReport& report);
    void draw_result(const TestReport& report);
    // False, with the message, when no folder could be made for the output.
    bool view_output(const TestReport& report);

    ABM& abm;
};
