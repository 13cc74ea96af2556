// Test: the archiver's verdict, the bad entries marked, and the result's
// own screen.
#include "browser/test_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "browser/abm.h"
#include "browser/name_cells.h"
#include "browser/palette.h"
#include "browser/progress_line.h"
#include "setup/program_config.h"
#include "setup/run_viewer.h"

namespace {
// Runs the archive's test command, marks the entries it calls bad and shows the result on a screen
// of its own. The run fills one report, which the drawing loop and the output viewer then only
// read. What the list says afterwards travels in abm.message: it is set before the result screen
// opens, can be replaced while that screen is up, and is copied into the outcome last.
constexpr uint8_t attr_text = Palette::list, attr_heading = Palette::header, attr_bar = Palette::bar;
}  // namespace

CommandOutcome TestCommand::run() {
    abm.message.clear();
    if (!abm.has_test_command()) return abm.show_outcome(CommandOutcome::failed("Test: no test command for this kind"));
    TestReport report;
    {
        ProgressLine line(abm.console, "Test", abm.progress_delay);
        abm.test_archive(report, [&](int64_t done, int64_t all, const std::string& name) {
            return line.update(done, all, name);
        });
    }
    if (!report.ran) return abm.show_outcome(CommandOutcome::failed("Test: " + abm.trouble));
    // The bad entries are marked, the others unmarked, so that the marks say what the test found.
    if (!report.bad.empty()) {
        // Marking needs the whole list, so the wait asks for as many entries as an int32_t can
        // count; a wait that fails ends the command and asks the browser to quit.
        if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) {
            abm.quit_asked = true;
            return CommandOutcome::cancelled("");
        }
        // The report gives names, not indexes, so every listed entry is looked up by name, and two
        // entries of the same name are both marked. The mark is set at the item index i, while the
        // entry is read at the position that index stands for.
        std::set<std::string> bad(report.bad.begin(), report.bad.end());
        Entry entry;
        for (size_t i = 0; i < abm.items.size(); ++i)
            if (abm.entry_at(abm.items.position(i), entry) && bad.count(entry.name))
                abm.marks.set(i, true, entry.original, entry.packed, entry.ratio);
    }
    abm.message = report.clean() ? "Test: no errors"
              : report.bad.empty()
                  ? "Test: the archiver ended with status " + std::to_string(report.status)
                  : "Test: " + counted(static_cast<int64_t>(report.bad.size()), "entry", "entries") + " bad, marked";
    CommandOutcome outcome = report.clean() ? CommandOutcome::done_with(abm.message) : CommandOutcome::failed(abm.message);
    show_result(report);
    // Copied again because view_output can put its own trouble into abm.message; the outcome keeps
    // the kind the test earned and takes the newer words.
    outcome.words = abm.message;
    return outcome;
}

void TestCommand::draw_result(const TestReport& report) {
    Console& console = abm.console;
    int columns = console.columns(), rows = console.rows();
    console.set_window(1, 1, columns, rows);
    console.set_attribute(attr_text);
    console.clear_window();
    std::vector<Cell> title = fit_cut_front(name_cells(" Test of " + abm.shown_path(), attr_bar), columns, attr_bar);
    console.put_cells(0, 0, title.data(), columns);
    std::vector<std::string> lines;
    if (report.clean()) {
        lines.push_back("no errors");
    } else {
        lines.push_back(report.bad.empty() ? "The archiver ended with status " + std::to_string(report.status) +
                                                 "; it named no entry bad"
                                           : counted(static_cast<int64_t>(report.bad.size()), "entry", "entries") +
                                                 " bad (marked on the list):");
        for (const std::string& name : report.bad) lines.push_back("  " + abm.shown_name(name));
    }
    // Title, blank row, blank row and key bar take four rows; at least one line stays, so that
    // room - 1 below cannot go negative.
    int room = std::max(1, rows - 4);
    if (static_cast<int>(lines.size()) > room) {
        // The last line of the room is given up for the count. With 25 rows the room is 21: 30 bad
        // entries make 31 lines, of which the heading and 19 names stay, and the last line says 11
        // more.
        size_t more = lines.size() - static_cast<size_t>(room - 1);
        lines.resize(static_cast<size_t>(room - 1));
        lines.push_back("  ... and " + grouped(static_cast<int64_t>(more)) + " more");
    }
    for (size_t r = 0; r < lines.size(); ++r) {
        std::vector<Cell> line = name_cells(" " + lines[r], r == 0 ? attr_heading : attr_text);
        // A long name loses its end here, while the title goes through fit_cut_front; a short line
        // needs no padding, as the window has been cleared.
        if (static_cast<int>(line.size()) > columns) line.resize(static_cast<size_t>(columns));
        console.put_cells(2 + static_cast<int>(r), 0, line.data(), static_cast<int>(line.size()));
    }
    std::vector<Cell> bar = fit_cut_front(
        name_cells(" V: the archiver's whole output in the viewer   any other key: back to the list", attr_bar), columns,
        attr_bar);
    console.put_cells(rows - 1, 0, bar.data(), columns);
}

bool TestCommand::view_output(const TestReport& report) {
    // The output in a file of a private folder of the view directory,
    // removed after the viewer.
    std::string dir = program_config.expanded_view_directory();
    // An empty view directory gives an empty folder name too, so the one check below covers both
    // cases.
    std::string folder = dir.empty() ? std::string() : make_private_folder(dir);
    if (folder.empty()) {
        abm.message = "Test: no private folder can be made in the view directory for the output";
        return false;
    }
    std::string file = folder + "/test-output.txt";
    // O_EXCL refuses a file that is there already, and mode 0600 keeps the output to its owner.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write_all(fd, report.output.data(), report.output.size());
    if (fd >= 0) close(fd);
    if (written) {
        abm.restore_screen();
        run_viewer(file);
    }
    // Reached whether or not the file was written, so the folder does not outlive this call.
    remove_private_folder(folder);
    return true;
}

// The result until a key other than V; V shows the whole output in the viewer.
void TestCommand::show_result(const TestReport& report) {
    for (;;) {
        // Drawn afresh on each round, which fits the screen to a new size and brings it back after
        // the viewer.
        draw_result(report);
        Key key = abm.console.read_key();
        if (key.resized()) continue;
        if (key.gone()) {
            abm.quit_asked = true;
            return;
        }
        if (!key.is('v') && !key.is('V')) break;
        if (!view_output(report)) break;
    }
    abm.draw_screen();
}
