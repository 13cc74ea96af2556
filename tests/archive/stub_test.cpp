// Archives behind a stub: real archives of zip, jlha, arj and 7z behind a DOS
// program's code or a script, and the archivers' own self-extractors, list
// as their archivers list them; a program holding no archive, and headers
// whose checks fail, are no archive.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
const std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};

// A DOS program of `length` bytes whose header records all of them as code;
// the code is bytes that make no header.
std::string dos_stub(size_t length, size_t recorded) {
    std::string stub = "MZ";
    stub += static_cast<char>(recorded % 512 & 0xFF);
    stub += static_cast<char>(recorded % 512 >> 8);
    size_t pages = (recorded + 511) / 512;
    stub += static_cast<char>(pages & 0xFF);
    stub += static_cast<char>(pages >> 8);
    for (size_t i = stub.size(); i < length; ++i) stub += static_cast<char>((i * 7 + 3) % 251);
    return stub;
}

struct Made {
    TempDir dir;
    std::string archive;
    Made(const std::vector<std::string>& make, const std::string& name,
         const std::vector<std::string>& names = ::names) {
        for (const std::string& n : names) dir.write(n, "the text of " + n + "\n");
        archive = dir.file(name);
        std::vector<std::string> argv = make;
        argv.push_back(archive);
        argv.insert(argv.end(), names.begin(), names.end());
        run_process(argv, dir.path);
    }
    // The archive behind `stub`, in a new file.
    std::string behind(const std::string& stub, const std::string& name) const {
        dir.write(name, stub + read_whole_file(archive));
        return dir.file(name);
    }
};

std::vector<std::string> our_names(ArcBrowser& a) {
    std::vector<std::string> listed;
    std::string line;
    while (a.next(line)) listed.push_back(a.item_name.c_str());
    return listed;
}

// The names that a lister prints: the word at `column` of the lines that
// begin with `mark` (all lines for an empty mark).
std::vector<std::string> their_names(const std::vector<std::string>& argv, const std::string& mark, int column) {
    std::istringstream out(run_process(argv).out);
    std::vector<std::string> listed;
    for (std::string l; std::getline(out, l);) {
        std::istringstream in(l);
        std::vector<std::string> w;
        for (std::string s; in >> s;) w.push_back(s);
        if (w.empty() || (!mark.empty() && w[0] != mark)) continue;
        if (column < 0 || static_cast<size_t>(column) < w.size()) listed.push_back(column < 0 ? w.back() : w[static_cast<size_t>(column)]);
    }
    return listed;
}

std::string top_line(ArcBrowser& a) {
    std::string line;
    return a.top_report(line);
}
}  // namespace

TEST(Stub, RealArchivesBehindADosProgramListAsTheirArchiversListThem) {
    struct Case {
        std::vector<std::string> make;
        const char* name;
        const char* kind;
        std::vector<std::string> lister;
        const char* mark;
        int column;
    } cases[] = {
        {{"/usr/bin/zip", "-q"}, "a.zip", "zip", {"/usr/bin/unzip", "-Z1"}, "", 0},
        {{"/usr/bin/jlha", "a0q"}, "a0.lzh", "lzh", {"/usr/bin/lhasa", "l"}, "[generic]", -1},
        {{"/usr/bin/jlha", "a1q"}, "a1.lzh", "lzh", {"/usr/bin/lhasa", "l"}, "[generic]", -1},
        {{"/usr/bin/jlha", "a2q"}, "a2.lzh", "lzh", {"/usr/bin/lhasa", "l"}, "[generic]", -1},
        {{"/usr/bin/arj", "a", "-y"}, "a.arj", "arj", {"/usr/bin/arj", "l"}, "", 0},
        {{"/usr/bin/7zz", "a", "-bso0"}, "a.7z", "7z", {"/usr/bin/7zz", "l", "-ba"}, "", -1},
    };
    for (const Case& c : cases) {
        Made m(c.make, c.name);
        // 7-Zip's own self-extractors are some 200 KiB of program (lhasa
        // looks no further than 64 KiB).
        std::vector<size_t> lengths{3000, 40000};
        if (std::string(c.kind) == "7z") lengths.push_back(300000);
        for (size_t length : lengths) {
            std::string exe = m.behind(dos_stub(length, length), std::string("sfx-") + c.name + ".exe");
            ArcBrowser a(exe.c_str());
            EXPECT_EQ(top_line(a), std::string(c.kind) + ", self-extracting: " + exe) << c.name;
            std::vector<std::string> lister = c.lister;
            lister.push_back(exe);
            std::vector<std::string> theirs = their_names(lister, c.mark, c.column);
            if (std::string(c.kind) == "arj") std::erase_if(theirs, [](const std::string& w) { return w.find(".txt") == std::string::npos; });
            EXPECT_EQ(theirs, names) << c.name << " " << length;
            EXPECT_EQ(our_names(a), names) << c.name << " " << length;
        }
    }
}

TEST(Stub, AZipBehindAScriptOrAProgramWithOffsetsAsWrittenOrAdjusted) {
    Made m({"/usr/bin/zip", "-q"}, "a.zip");
    std::string script = m.behind("#!/bin/sh\necho installing\nexit 0\n", "installer.sh");
    std::string exe = m.behind(dos_stub(5000, 5000), "adjusted.exe");
    run_process({"/usr/bin/zip", "-q", "-A", exe});
    // Debian's unzipsfx is a Linux program of its own.
    std::string sfx = m.dir.file("unzipsfx-made");
    m.dir.write("unzipsfx-made", read_whole_file("/usr/bin/unzipsfx") + read_whole_file(m.archive));
    struct Case {
        std::string path;
        std::string top;
    } cases[] = {{script, "zip: " + script}, {exe, "zip, self-extracting: " + exe}, {sfx, "zip, self-extracting: " + sfx}};
    for (const Case& c : cases) {
        ArcBrowser a(c.path.c_str());
        EXPECT_EQ(top_line(a), c.top);
        EXPECT_EQ(their_names({"/usr/bin/unzip", "-Z1", c.path}, "", 0), names) << c.path;
        EXPECT_EQ(our_names(a), names) << c.path;
    }
}

// Debian's arj writes its self-extractor behind a Linux program.
TEST(Stub, ArjsOwnSelfExtractor) {
    Made m({"/usr/bin/arj", "a", "-y", "-je"}, "own");
    ArcBrowser a(m.archive.c_str());
    EXPECT_EQ(top_line(a), "arj, self-extracting: " + m.archive);
    EXPECT_EQ(our_names(a), names);
}

TEST(Stub, NoArchiveWhereNoCheckHolds) {
    // One entry each: a later header whose check holds would be found instead.
    Made lzh({"/usr/bin/jlha", "a1q"}, "a.lzh", {"a.txt"});
    Made arj({"/usr/bin/arj", "a", "-y"}, "a.arj", {"a.txt"});
    Made sevenz({"/usr/bin/7zz", "a", "-bso0"}, "a.7z", {"a.txt"});
    std::string lzh_bytes = read_whole_file(lzh.archive), arj_bytes = read_whole_file(arj.archive);
    std::string bad_sum = lzh_bytes, bad_crc = arj_bytes, bad_start = read_whole_file(sevenz.archive);
    bad_start[12] ^= 1;  // the next header's offset, under the start header's CRC
    bad_sum[1] = static_cast<char>(bad_sum[1] + 1);
    bad_crc[4 + (static_cast<uint8_t>(bad_crc[2]) | static_cast<uint8_t>(bad_crc[3]) << 8)] ^= 1;
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a program alone", dos_stub(3000, 3000)},
        {"an lzh whose sum fails", dos_stub(3000, 3000) + bad_sum},
        {"an arj whose CRC fails", dos_stub(3000, 3000) + bad_crc},
        {"a 7z whose start header's CRC fails", dos_stub(3000, 3000) + bad_start},
        {"an lzh behind a script", "#!/bin/sh\nexit 0\n" + lzh_bytes},
        {"an lzh past 1 MiB of a program", dos_stub(1100000, 3000) + lzh_bytes},
    };
    for (const Case& c : cases) {
        dir.write("file", c.bytes);
        ArcBrowser a(dir.file("file").c_str());
        EXPECT_FALSE(a.valid()) << c.what;
    }
    // Past 64 KiB, within 1 MiB of a program; past 1 MiB, where the header
    // records the code to end.
    for (const std::string& program : {dos_stub(70000, 3000), dos_stub(1100000, 1100000)}) {
        dir.write("file", program + lzh_bytes);
        ArcBrowser far(dir.file("file").c_str());
        EXPECT_EQ(our_names(far), std::vector<std::string>{"a.txt"}) << program.size();
    }
}
