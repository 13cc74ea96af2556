// Test: the kind's test command (the "test" line of the definition file)
// runs over the archive as it stands, in a private folder of its own; the
// entries that its output calls bad are looked up among the archive's.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "archiver/arc_manager.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/shell.h"
#include "archiver/test_report.h"
#include "text/regx.h"

namespace {
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool tells_of_failure(const std::string& line) {
    std::string l = lower(line);
    if (l.find("no error") != std::string::npos || l.find("no errors") != std::string::npos) return false;
    for (const char* word : {"bad", "error", "fail", "corrupt", "crc", "checksum", "warning", "damaged", "broken"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

// `name` stands in `line` as a word of its own.
bool names_word(const std::string& line, const std::string& name) {
    if (name.empty()) return false;
    static const std::string before = " \t'\"`:(", after = " \t'\"`:,;().";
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
        size_t end = std::min(output.find_first_of("\r\n", start), output.size());
        std::string line = output.substr(start, end - start);
        start = end + 1;
        if (!tells_of_failure(line)) continue;
        for (size_t at = archive.empty() ? std::string::npos : line.find(archive); at != std::string::npos;
             at = line.find(archive))
            line.replace(at, archive.size(), " ");
        size_t best = names.size(), best_length = 0;
        for (size_t i = 0; i < names.size(); ++i)
            for (const std::string* name : {&names[i], &shown[i]})
                if (name->size() > best_length && names_word(line, *name)) best = i, best_length = name->size();
        if (best < names.size()) bad.push_back(best);
    }
    std::sort(bad.begin(), bad.end());
    bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
    return bad;
}

namespace {
// A template that begins with "---" marks its command as not available.
bool defined(const str& line) { return std::strncmp(line.c_str(), "---", 3) != 0; }
}  // namespace

bool ArcManager::command_defined(int command) const {
    size_t index = static_cast<size_t>(kind * commands_per_kind + command - kw_add);
    return kind >= 0 && kind < kind_count && index < CommandTable.size() && defined(CommandTable[index]);
}

bool ArcManager::has_test_command() const {
    return kind >= 0 && kind < kind_count && static_cast<size_t>(kind) < TestCommands.size() &&
           defined(TestCommands[static_cast<size_t>(kind)]);
}

bool ArcManager::has_list_command() const {
    return kind >= 0 && kind < kind_count && static_cast<size_t>(kind) < ListCommands.size() &&
           defined(ListCommands[static_cast<size_t>(kind)]);
}

std::string ArcManager::whole_archive_line(const str& given, const char* what, bool handing) {
    std::string archive = resolved_path(arc_name.c_str());
    str model(given);
    fill_password_words(model, handing);
    regX archive_mark("%a");
    int32_t at = model.search(archive_mark, 0);
    std::optional<std::string> path =
        at < 0 ? std::nullopt : sh_word_at(model.c_str(), static_cast<size_t>(at), archive.c_str());
    if (archive.empty() || !path) {
        trouble = std::string("the ") + what + " template for " + kind_names[kind] +
                  " lacks %a, or puts it where it cannot be passed as plain text; nothing was run";
        return std::string();
    }
    std::string line = model.c_str();
    line.replace(static_cast<size_t>(at), 2, *path);
    return line;
}

int ArcManager::test_archive(TestReport& report, const Progress& progress) {
    trouble.clear();
    cancelled = password_refused = false;
    report = TestReport{};
    if (!has_test_command()) {
        trouble = "no test command for this kind";
        return 0;
    }
    // The names, and whether the archiver needs the password: the entries
    // as the list has them.
    std::string archive = resolved_path(arc_name.c_str());
    std::vector<std::string> names, shown;
    ArcBrowser walk(archive.c_str());
    walk.names_asked = names_asked;
    if (const DirectoryListing* listed = archiver_listing()) walk.adopt_listing(*listed);
    std::string entry;
    while (walk.valid() && walk.next(entry)) {
        names.push_back(walk.item_name.c_str());
        shown.push_back(walk.shown_name(walk.stored_name()));
    }
    bool handing = walk.encrypted_count > 0 || headers_encrypted;
    std::string line = whole_archive_line(TestCommands[static_cast<size_t>(kind)], "test", handing);
    if (line.empty()) return 0;
    // What the archiver cannot decrypt is tested without the password: the
    // other entries still are.
    if (handing && undecryptable(line)) {
        handing = false;
        line = whole_archive_line(TestCommands[static_cast<size_t>(kind)], "test", false);
    }
    // The archiver's own temporary files go into a folder of its own.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = make_private_folder(tmp && *tmp ? tmp : "/tmp");
    SavedLocation saved;
    save_drive_dir(saved);
    if (!folder.empty()) set_drive_dir(folder.c_str());
    std::string program = line.substr(0, line.find(' '));
    HandedRun handed;
    bool had_password = run_handing(
        line, handing, [&] { return !progress || progress(0, 1, arc_name.c_str()); }, true, password_tries, handed);
    restore_drive_dir(saved);
    remove_private_folder(folder);
    if (!had_password) return 0;
    const ShellRun& run = handed.run;
    report.output = run.output + handed.on_terminal;
    if (run.cancelled) {
        cancelled = true;
        trouble = printable(base_name(program)) + " was " + run.why_ended;
        return 0;
    }
    report.ran = run.status >= 0;
    report.status = run.status;
    if (!report.ran) {
        trouble = printable(base_name(program)) + " could not be run";
        return 0;
    }
    for (size_t i : named_bad(report.output, names, shown, archive)) report.bad.push_back(names[i]);
    return report.clean() ? 1 : 0;
}
