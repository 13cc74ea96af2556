/*
 * Runs the archiver's own test over a whole archive and turns its output into a report.
 * ArchiveTest::run walks the archive for the entry names, builds the command line, runs it in a
 * private folder when one can be made, and gathers what it wrote. named_bad then searches that
 * text for lines that tell of a failure and matches them against two parallel lists, the stored
 * and the shown names, so both must have the same length. Cancelling and trouble are passed back
 * through the shared runner.
 */
#include "archiver/test_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "archive/arc_browser.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/password_run.h"
#include "archiver/private_folder.h"
#include "archiver/shell.h"
#include "archiver/test_report.h"

namespace {
std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char above 127 may be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool tells_of_failure(const std::string& line) {
    std::string l = lower(line);
    // Looked at first, as the words below would find "error" in a line such as "No errors found".
    if (l.find("no error") != std::string::npos || l.find("no errors") != std::string::npos) return false;
    for (const char* word : {"bad", "error", "fail", "corrupt", "crc", "checksum", "warning", "damaged", "broken"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

// `name` stands in `line` as a word of its own.
bool names_word(const std::string& line, const std::string& name) {
    if (name.empty()) return false;
    static const std::string before = " \t'\"`:(", after = " \t'\"`:,;().";
    // A hit inside a longer word does not end the search: for a.txt in "ba.txt a.txt" the hit at 1
    // follows a "b", the one at 7 a blank.
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        size_t end = at + name.size();
        if ((at == 0 || before.find(line[at - 1]) != std::string::npos) &&
            (end == line.size() || after.find(line[end]) != std::string::npos))
            return true;
    }
    return false;
}
}  // namespace

std::vector<size_t> named_bad(const std::string& output, const std::vector<std::string>& names,
                              const std::vector<std::string>& shown, const std::string& archive) {
    std::vector<size_t> bad;
    size_t start = 0, lines = 0;
    while (start < output.size() && lines++ < 100000) {
        // Either byte ends a line, so "\r\n" gives an extra empty line, which tells of no failure.
        size_t end = std::min(output.find_first_of("\r\n", start), output.size());
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!tells_of_failure(line)) continue;
        // The path may hold an entry's name as a word: "/tmp/my notes.zip" would otherwise name an
        // entry notes.zip.
        for (size_t at = archive.empty() ? std::string::npos : line.find(archive); at != std::string::npos;
             at = line.find(archive))
            line.replace(at, archive.size(), " ");
        // An index past the end means no name yet. Of "a" and "a b", both standing in the line,
        // the longer wins; at equal length the earlier index stays.
        size_t best = names.size(), best_length = 0;
        for (size_t i = 0; i < names.size(); ++i)
            for (const std::string* name : {&names[i], &shown[i]})
                if (name->size() > best_length && names_word(line, *name)) best = i, best_length = name->size();
        if (best < names.size()) bad.push_back(best);
    }
    // unique drops only neighbouring repeats, so the sort must come first.
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}

int ArchiveTest::run(TestReport& report, const Progress& progress) {
    std::string& trouble = runner.trouble;
    trouble.clear();
    runner.cancelled = runner.refused = false;
    report = TestReport{};
    int32_t kind = archive.kind;
    if (!has_template(kind, kw_test)) {
        trouble = "no test command for this kind";
        return 0;
    }
    // The names, and whether the archiver needs the password: the entries
    // as the list has them.
    std::string path = resolved_path(archive.arc_name.c_str());
    std::vector<std::string> names, shown;
    ArcBrowser walk(path.c_str());
    walk.names_asked = archive.names_asked;
    if (const DirectoryListing* listed = archive.archiver_listing()) walk.adopt_listing(*listed);
    std::string entry;
    while (walk.valid() && walk.next(entry)) {
        names.push_back(walk.item_name.c_str());
        shown.push_back(walk.shown_name(walk.stored_name()));
    }
    bool handing = walk.encrypted_count > 0 || archive.headers_encrypted;
    const str& model = TestCommands[static_cast<size_t>(kind)];
    std::string line = runner.whole_archive_line(model, "test", handing, path);
    if (line.empty()) return 0;
    // What the archiver cannot decrypt is tested without the password: the
    // other entries still are.
    if (handing && runner.undecryptable(line)) {
        handing = false;
        line = runner.whole_archive_line(model, "test", false, path);
    }
    // The archiver's own temporary files go into a folder of its own.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = make_private_folder(tmp && *tmp ? tmp : "/tmp");
    SavedLocation saved;
    save_drive_dir(saved);
    // Without a private folder the test still runs, from the directory that is current.
    if (!folder.empty()) set_drive_dir(folder.c_str());
    std::string program = line.substr(0, line.find(' '));
    HandedRun handed;
    bool had_password = runner.run(
        line, handing, [&] { return !progress || progress(0, 1, archive.arc_name.c_str()); }, true, password_tries,
        handed);
    // Done before the folder is removed and before the returns below, so that none of them leaves
    // the process inside it.
    restore_drive_dir(saved);
    remove_private_folder(folder);
    if (!had_password) return 0;
    const ShellRun& run = handed.run;
    report.output = run.output + handed.on_terminal;
    if (run.cancelled) {
        runner.cancelled = true;
        trouble = printable(base_name(program)) + " was " + run.why_ended;
        return 0;
    }
    // A failing exit status still counts as run; only a negative one does not.
    report.ran = run.status >= 0;
    report.status = run.status;
    if (!report.ran) {
        trouble = printable(base_name(program)) + " could not be run";
        return 0;
    }
    for (size_t i : named_bad(report.output, names, shown, path)) report.bad.push_back(names[i]);
    // A 0 with report.ran set means that the test ran but was not clean.
    return report.clean() ? 1 : 0;
}
