// Hostile archives through the whole browser, on the in-memory console with
// recording tools: View, Unpack and Delete on names made to break out of a
// command line or a folder, or to drive the terminal, and on damaged sizes.
// The tools receive exactly the name, nothing else runs, nothing outside the
// view and current directories changes, and every cell shown is a glyph.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archiver/definitions.h"
#include "browser/abm.h"
#include "browser/cp437.h"
#include "browser/memory_frontend.h"
#include "support/browser_run.h"
#include "support/builders.h"
#include "support/temp_dir.h"

namespace {
namespace fs = std::filesystem;

using namespace key;

// Every file below the folder with its content, links as their targets.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_symlink()) files[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) files[rel] = read_whole_file(e.path().string());
        else files[rel] = "/";
    }
    return files;
}

// One sandbox: the archive, the tools, a view directory and a current
// directory, all below one root that is compared before and after.
struct Sandbox {
    TempDir root;
    std::string archive = root.file("archive/test.zip");
    std::string view = root.file("view");
    std::string cwd = root.file("cwd");
    std::string log = root.file("tools/log");

    // As unzip -j does: the entry's last name component, in the current directory.
    static constexpr const char* unzip_like =
        "n=${2##*/}\ncase \"$n\" in ''|.|..) ;; *) printf 'data' > \"./$n\" ;; esac\n";

    explicit Sandbox(const Bytes& zip, const std::string& extract_body = unzip_like) {
        for (const char* d : {"archive", "tools", "view", "cwd"}) mkdir(root.file(d).c_str(), 0700);
        root.write("archive/test.zip", std::string(zip.begin(), zip.end()));
        // Each tool logs its arguments, NUL-separated and ended by a line
        // feed; the extractor then does what it is given to do.
        std::string record = "printf '%s\\0' \"$0\" \"$@\" >> '" + log + "'; printf '\\n' >> '" + log + "'\n";
        root.write("tools/extract", "#!/bin/sh\n" + record + extract_body, true);
        root.write("tools/delete", "#!/bin/sh\n" + record, true);
        root.write("tools/viewer", "#!/bin/sh\n" + record, true);
        root.write("archivers.def", "archiver t\nextension zip\nos2 extract " + root.file("tools/extract") +
                                        " %a %f\nos2 delete " + root.file("tools/delete") + " %a %f\nend\n");
        root.write("vm.cfg", root.file("archivers.def") + "\n" + view + "\n" + root.file("tools/viewer") + "\n");
    }

    // Runs the browser from the current directory on the queued keys.
    void run(MemoryFrontend& frontend) {
        Console console(frontend);
        char buf[4096];
        std::string start = getcwd(buf, sizeof buf);
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        ABM abm(console, root.file("vm").c_str(), archive.c_str());
        abm.progress_delay = progress_never;
        abm.run();
        ASSERT_EQ(chdir(start.c_str()), 0);
    }

    std::vector<std::vector<std::string>> records() const {
        std::vector<std::vector<std::string>> all;
        std::string text = access(log.c_str(), F_OK) == 0 ? read_whole_file(log) : "";
        std::vector<std::string> one;
        for (size_t at = 0; at < text.size();) {
            if (text[at] == '\n') {
                all.push_back(one);
                one.clear();
                ++at;
                continue;
            }
            size_t zero = text.find('\0', at);
            one.push_back(text.substr(at, zero - at));
            at = zero + 1;
        }
        return all;
    }
};

Bytes zip_of(const std::vector<std::string>& names, uint32_t packed = 1) {
    Bytes zip;
    for (const std::string& n : names) zip.add(zip_local({n, 1, packed, dos_date(1993, 6, 5), dos_time(14, 7)}));
    return zip.add(zip_central_start());
}

const std::vector<std::string> hostile_names = {
    "a;touch pwned",
    "$(touch pwned)",
    "`touch pwned`",
    "a|b&c>pwned<d",
    "it's \"quoted\" \\ $HOME *",
    "-rf",
    "../up.txt",
    "sub/../../up2.txt",
    "/tmp/absolute.txt",
    "ctl\x01\x07\x08\x7f.txt",
    "esc\x1b]2;pwned\x07\x1b[2J\x1b[31m.txt",
    "new\nline.txt",
    "cr\rtab\t.txt",
    "high\x9b\xff.txt",
    "d/" + std::string(298, 'x'),
};

// The delete tool works on a copy of the archive in a private folder beside
// it; each such record is checked and then stands for the archive.
std::vector<std::vector<std::string>> with_copies_as_archive(const Sandbox& box) {
    std::vector<std::vector<std::string>> records = box.records();
    for (auto& r : records) {
        if (r[0] != box.root.file("tools/delete")) continue;
        std::string beside = box.root.file("archive/.vm-");
        EXPECT_EQ(r[1].rfind(beside, 0), 0u) << r[1];
        EXPECT_EQ(r[1].substr(r[1].size() - 12), "/archive.zip") << r[1];
        r[1] = box.archive;
    }
    return records;
}

bool leads_out(const std::string& name) {
    return name[0] == '/' || name.find("..") != std::string::npos;
}

// A part longer than a file name may be: no file can be extracted by it.
bool too_long_to_write(const std::string& name) { return name.size() - name.find_last_of('/') - 1 > 255; }

void queue_view_unpack_delete_quit(MemoryFrontend& frontend) {
    frontend.type(13);
    frontend.press(F4);
    frontend.press(F8);
    frontend.type('y');
    frontend.press(F10);
}

void expect_every_cell_a_glyph(const MemoryFrontend& frontend) {
    for (const Cell& cell : frontend.shown) {
        char32_t c = cell.ch;
        ASSERT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << int(cell.ch);
    }
}
}  // namespace

TEST(Hostile, EachCommandHandsOverExactlyTheName) {
    Sandbox box(zip_of(hostile_names));
    std::map<std::string, std::string> before = snapshot(box.root.path);
    MemoryFrontend frontend;
    // On every entry in turn: View (Enter), Unpack (F4) and Delete (F8);
    // the bar stays on the entry after each command (the delete tool changes
    // nothing).
    for (size_t i = 0; i < hostile_names.size(); ++i) {
        if (i > 0) frontend.press(Down);
        for (uint8_t command : {uint8_t(0), F4, F8}) {
            if (command == 0) frontend.type(13);
            else frontend.press(command);
            if (command == F8) frontend.type('y');
        }
    }
    frontend.press(F10);
    box.run(frontend);

    std::vector<std::vector<std::string>> expected;
    std::string extract = box.root.file("tools/extract"), del = box.root.file("tools/delete");
    std::string viewer = box.root.file("tools/viewer");
    for (const std::string& name : hostile_names) {
        if (!too_long_to_write(name)) {
            if (!leads_out(name)) expected.push_back({extract, box.archive, name});
            expected.push_back({extract, box.archive, name});
        }
        expected.push_back({del, box.archive, name});
    }
    std::vector<std::vector<std::string>> got = with_copies_as_archive(box);
    // The viewer's records name a fresh folder; set them apart.
    std::vector<std::vector<std::string>> tools_but_viewer;
    for (const auto& r : got) {
        if (r[0] == viewer) {
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(r[1].rfind(box.view + "/.vm-", 0), 0u) << r[1];
        } else {
            tools_but_viewer.push_back(r);
        }
    }
    EXPECT_EQ(tools_but_viewer, expected);

    // Nothing ran but the tools: no file "pwned" anywhere; the view directory is
    // empty again; only the current directory has new files, the ones the
    // extractor wrote there.
    std::map<std::string, std::string> after = snapshot(box.root.path);
    for (const auto& [path, content] : after) {
        EXPECT_NE(fs::path(path).filename(), "pwned") << path;
        if (path.rfind("cwd/", 0) == 0 || path == "tools/log") continue;
        EXPECT_TRUE(before.count(path)) << "new: " << path;
    }
    for (const auto& [path, content] : before) {
        if (path == "tools/log") continue;
        ASSERT_TRUE(after.count(path)) << "gone: " << path;
        EXPECT_EQ(after[path], content) << "changed: " << path;
    }
    EXPECT_TRUE(fs::is_empty(box.view));
    expect_every_cell_a_glyph(frontend);
}

TEST(Hostile, DamagedSizesListWhatTheyCanAndCommandsStillWork) {
    // The first entry claims more packed bytes than the file holds: the walk
    // lists it and ends.
    Bytes zip;
    zip.add(zip_local({"huge;$(touch pwned)", 1, 1, 0, 0}));
    for (size_t i = 18; i < 26; ++i) zip[i] = 0xF0 | (i % 4 == 2 ? 0 : 0x0F);  // both sizes 0xFFFFFFF0
    zip.add(zip_local({"never", 1, 1, 0, 0}));
    Sandbox box(zip);
    MemoryFrontend frontend;
    // The claimed 4 GiB is over the view limit: View asks first, and is told to go on.
    frontend.type(13);
    frontend.type('v');
    frontend.press(F4);
    frontend.press(F8);
    frontend.type('y');
    frontend.press(F10);
    box.run(frontend);
    std::string extract = box.root.file("tools/extract"), del = box.root.file("tools/delete");
    std::vector<std::vector<std::string>> got;
    for (const auto& r : with_copies_as_archive(box))
        if (r[0] != box.root.file("tools/viewer")) got.push_back(r);
    std::string name = "huge;$(touch pwned)";
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                       {extract, box.archive, name}, {extract, box.archive, name}, {del, box.archive, name}}));
    for (const auto& [path, content] : snapshot(box.root.path)) EXPECT_NE(fs::path(path).filename(), "pwned");
    expect_every_cell_a_glyph(frontend);
}

namespace {
struct Fault {
    const char* what;
    std::string extract_body;  // what the extractor does besides recording
    std::vector<std::string> tools;  // run in this order, "viewer" for the viewer
};

std::vector<std::string> names_of(const std::vector<std::vector<std::string>>& records) {
    std::vector<std::string> tools;
    for (const auto& r : records) tools.push_back(fs::path(r[0]).filename().string() + " " + r.back());
    return tools;
}
}  // namespace

TEST(Faults, TheArchiveOrTheArchiverFailsWhileShown) {
    // View (which runs the extractor, which brings the fault about), then
    // Delete, which reads the archive again, then View and Unpack on what is
    // left: vm goes on, lists what the file now holds, and leaves no file in
    // the view directory.  The viewer runs only where a file was extracted,
    // and the delete tool only where an archive is left to copy.
    Bytes three = zip_of({"one.txt", "two.txt", "three.txt"});
    std::string first_entry_only = std::to_string(zip_of({"one.txt"}).size() - 4);
    Fault faults[] = {
        {"vanishes", "rm -f \"$1\"; exit 1\n", {"extract"}},
        {"is truncated", "head -c " + first_entry_only + " \"$1\" > \"$1.t\" && mv \"$1.t\" \"$1\"\n",
         {"extract", "delete", "extract", "extract"}},
        {"is replaced by a text", "echo 'no archive' > \"$1\"\n", {"extract", "delete"}},
        {"has its extractor fail and hang up its output", "exec >&- 2>&-; printf partial > \"./${2##*/}\"; exit 3\n",
         {"extract", "viewer", "delete", "extract", "viewer", "extract"}},
        {"has no extractor", "exec /nonexistent/unzip \"$@\"\n", {"extract", "delete", "extract", "extract"}},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Sandbox box(three, f.extract_body);
        MemoryFrontend frontend;
        frontend.type(13);
        frontend.press(F8);
        frontend.type('y');
        frontend.type(13);
        frontend.press(F4);
        frontend.press(F10);
        box.run(frontend);
        std::vector<std::string> expected;
        for (const std::string& tool : f.tools) expected.push_back(tool == "viewer" ? "viewer " + box.view : tool + " one.txt");
        std::vector<std::string> got = names_of(box.records());
        for (std::string& g : got)
            if (g.rfind("viewer ", 0) == 0) g = "viewer " + box.view;
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(fs::is_empty(box.view));
        expect_every_cell_a_glyph(frontend);
    }
}

TEST(Faults, AViewDirectoryThatCannotBeMadeRunsNothing) {
    Sandbox box(zip_of({"one.txt"}));
    box.root.write("blocker", "a file where the view directory should be");
    box.root.write("vm.cfg", box.root.file("archivers.def") + "\n" + box.root.file("blocker/view") + "\n" +
                                 box.root.file("tools/viewer") + "\n");
    MemoryFrontend frontend;
    frontend.type(13);
    frontend.press(F4);
    frontend.press(F10);
    box.run(frontend);
    EXPECT_EQ(names_of(box.records()), (std::vector<std::string>{"extract one.txt"}));
}

TEST(Faults, ADefinitionFileThatIsAFolderMakesEveryCommandUnavailable) {
    Sandbox box(zip_of({"one.txt"}));
    box.root.write("vm.cfg", box.root.file("tools") + "\n" + box.view + "\n" + box.root.file("tools/viewer") + "\n");
    MemoryFrontend frontend;
    queue_view_unpack_delete_quit(frontend);
    box.run(frontend);
    // The unavailable commands ring, and with nothing extracted there is
    // nothing to show.
    EXPECT_TRUE(box.records().empty());
    EXPECT_EQ(CommandTable.size(), static_cast<size_t>(command_table_size));
    for (const str& t : CommandTable) EXPECT_STREQ(t.c_str(), not_available);
    EXPECT_TRUE(fs::is_empty(box.view));
}
