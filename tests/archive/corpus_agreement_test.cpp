// vmlist's listing of the archives the real archivers make today agrees,
// entry for entry, with those archivers' own verbose listings: name with its
// directory, original and packed size, date, hour and minute.  The corpus is
// made afresh by tests/corpus/make-corpus.sh, in a time zone half an hour off
// the hour, so that a Unix stamp listed in the wrong zone shows.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
const std::string zone = "TZ=VMT-5:30";

// One listed entry; -1 where a listing does not show the field.
struct Row {
    std::string name;
    long original = -1, packed = -1;
    int year = -1, month = -1, day = -1, hour = -1, minute = -1;
};

bool agree(long a, long b) { return a < 0 || b < 0 || a == b; }

bool operator==(const Row& a, const Row& b) {
    return a.name == b.name && agree(a.original, b.original) && agree(a.packed, b.packed) &&
           agree(a.year, b.year) && agree(a.month, b.month) && agree(a.day, b.day) && agree(a.hour, b.hour) &&
           agree(a.minute, b.minute);
}

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.name << " " << r.original << " " << r.packed << " " << r.year << "-" << r.month << "-" << r.day
               << " " << r.hour << ":" << r.minute;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

std::vector<std::string> lines_of(const std::vector<std::string>& argv, const std::string& dir) {
    ProcessResult r = run_process(argv, dir, {zone, "LC_ALL=C"});
    EXPECT_EQ(r.status, 0) << argv[0] << " " << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

int number(const std::string& s, size_t at, size_t n) { return std::stoi(s.substr(at, n)); }

// "hh:mm" into the row.
void take_time(Row& r, const std::string& s, size_t at = 0) {
    r.hour = number(s, at, 2);
    r.minute = number(s, at + 3, 2);
}

int month_of(const std::string& name) {
    static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        if (name == names[m]) return m + 1;
    return 0;
}

// vmlist: "original,packed,ratio,dd-mm-yy,hh:mm,name", yy the calendar year's last two digits.
std::vector<Row> vmlist_rows(const std::string& dir, const std::string& archive) {
    std::vector<std::string> lines = lines_of({std::string(VM_BUILD_DIR) + "/vmlist", archive}, dir);
    std::vector<Row> rows;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::vector<size_t> commas;
        for (size_t at = 0; commas.size() < 5 && (at = l.find(',', at)) != std::string::npos; ++at)
            commas.push_back(at);
        Row r;
        r.original = std::stol(l.substr(0, commas[0]));
        r.packed = std::stol(l.substr(commas[0] + 1));
        std::string date = l.substr(commas[2] + 1, commas[3] - commas[2] - 1);
        r.day = number(date, 0, 2);
        r.month = number(date, 3, 2);
        int yy = std::stoi(date.substr(6));
        r.year = yy + (yy >= 80 ? 1900 : 2000);
        take_time(r, l, commas[3] + 1);
        r.name = l.substr(commas[4] + 1);
        rows.push_back(r);
    }
    return rows;
}

// unzip -Z -l -T: permissions, version, system, size, type, packed size,
// method, yyyymmdd.hhmmss, name.
std::vector<Row> zipinfo_rows(const std::string& dir, const std::string& archive) {
    std::vector<Row> rows;
    for (const std::string& l : lines_of({"/usr/bin/unzip", "-Z", "-l", "-T", archive}, dir)) {
        auto w = words(l);
        if (w.size() < 9 || w[7].size() != 15 || w[7][8] != '.') continue;
        Row r;
        r.original = std::stol(w[3]);
        r.packed = std::stol(w[5]);
        r.year = number(w[7], 0, 4);
        r.month = number(w[7], 4, 2);
        r.day = number(w[7], 6, 2);
        r.hour = number(w[7], 9, 2);
        r.minute = number(w[7], 11, 2);
        r.name = l.substr(l.find(w[7]) + 16);
        rows.push_back(r);
    }
    return rows;
}

// arj v: "NNN) name", then a line of revision, host, original, packed,
// ratio, yy-mm-dd, hh:mm:ss.
std::vector<Row> arj_rows(const std::string& dir, const std::string& archive) {
    std::vector<std::string> lines = lines_of({"/usr/bin/arj", "v", archive}, dir);
    std::vector<Row> rows;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.size() < 6 || l[3] != ')' || l[4] != ' ') continue;
        auto w = words(lines[i + 1]);
        Row r;
        r.name = l.substr(5);
        r.original = std::stol(w[2]);
        r.packed = std::stol(w[3]);
        int yy = number(w[5], 0, 2);
        r.year = yy + (yy >= 80 ? 1900 : 2000);
        r.month = number(w[5], 3, 2);
        r.day = number(w[5], 6, 2);
        take_time(r, w[6]);
        rows.push_back(r);
    }
    return rows;
}

// lha v (jlha, and lhasa): ... packed, size, ratio, method, crc, month, day,
// then the year for old stamps or hh:mm for those of the last six months,
// and the name.
std::vector<Row> lha_rows(const std::string& lister, const std::string& dir, const std::string& archive) {
    std::vector<std::string> lines = lines_of({"/usr/bin/" + lister, "v", archive}, dir);
    std::vector<Row> rows;
    int rules = 0;
    for (const std::string& l : lines) {
        if (l.rfind("----------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules != 1) continue;
        auto w = words(l);
        size_t n = w.size();
        Row r;
        r.name = w[n - 1];
        r.packed = std::stol(w[n - 9]);
        r.original = std::stol(w[n - 8]);
        r.month = month_of(w[n - 4]);
        r.day = std::stoi(w[n - 3]);
        if (w[n - 2].find(':') != std::string::npos) {
            take_time(r, w[n - 2]);
        } else {
            r.year = std::stoi(w[n - 2]);
        }
        rows.push_back(r);
    }
    return rows;
}

// nomarch -lv: name, method number and name, packed, original, yyyy-mm-dd, hh:mm, crc.
std::vector<Row> nomarch_rows(const std::string& dir, const std::string& archive) {
    std::vector<Row> rows;
    for (const std::string& l : lines_of({"/usr/bin/nomarch", "-lv", archive}, dir)) {
        auto w = words(l);
        if (w.size() < 7) continue;
        size_t n = w.size();
        Row r;
        r.name = w[0];
        r.packed = std::stol(w[n - 5]);
        r.original = std::stol(w[n - 4]);
        r.year = number(w[n - 3], 0, 4);
        r.month = number(w[n - 3], 5, 2);
        r.day = number(w[n - 3], 8, 2);
        take_time(r, w[n - 2]);
        rows.push_back(r);
    }
    return rows;
}

class Corpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir;
        ProcessResult r = run_process(
            {"/bin/bash", std::string(VM_SOURCE_DIR) + "/tests/corpus/make-corpus.sh", dir->path}, "", {zone});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static std::vector<Row> ours(const std::string& archive) { return vmlist_rows(dir->path, archive); }
    static TempDir* dir;
};
TempDir* Corpus::dir = nullptr;

void expect_listed(const std::vector<Row>& ours, const std::vector<Row>& theirs, const std::string& archive) {
    ASSERT_FALSE(theirs.empty()) << archive;
    EXPECT_EQ(ours, theirs) << archive;
}
}  // namespace

TEST_F(Corpus, ZipInEveryFormZipAndJarWrite) {
    for (const char* archive :
         {"zip.zip", "zip-to-pipe.zip", "zip-from-stdin.zip", "zip-from-stdin-to-pipe.zip", "jar.jar"}) {
        expect_listed(ours(archive), zipinfo_rows(dir->path, archive), archive);
    }
}

TEST_F(Corpus, ZipFromTheCentralDirectoryListsWhatTheWalkLists) {
    for (const char* archive :
         {"zip.zip", "zip-to-pipe.zip", "zip-from-stdin.zip", "zip-from-stdin-to-pipe.zip", "jar.jar"}) {
        std::string path = dir->path + "/" + archive;
        ArcBrowser a(path.c_str());
        EXPECT_TRUE(a.from_central_directory()) << archive;
        std::vector<std::string> listed;
        std::string line;
        while (a.next(line)) listed.push_back(line);
        listed.push_back(a.bottom_report(line));
        a.use_local_headers();
        std::vector<std::string> walked;
        while (a.next(line)) walked.push_back(line);
        walked.push_back(a.bottom_report(line));
        EXPECT_EQ(listed, walked) << archive;
    }
}

TEST_F(Corpus, ArjMadeOnLinuxWithEmptyFilesAndDirectories) {
    for (const char* archive : {"arj.arj", "arj-with-directories.arj"}) {
        expect_listed(ours(archive), arj_rows(dir->path, archive), archive);
    }
}

TEST_F(Corpus, Arc) { expect_listed(ours("arc.arc"), nomarch_rows(dir->path, "arc.arc"), "arc.arc"); }

TEST_F(Corpus, LhaEveryLevel) {
    for (const char* archive : {"lha-0.lzh", "lha-1.lzh", "lha-2.lzh", "lha-1-same-names.lzh"}) {
        for (const char* lister : {"jlha", "lhasa"}) {
            expect_listed(ours(archive), lha_rows(lister, dir->path, archive), std::string(archive) + " " + lister);
        }
    }
}

TEST_F(Corpus, LhaLevelOneNamesKeepTheirDirectories) {
    // Two entries of the same name in different folders, and a stored file
    // whose packed size is its own, not its extended headers'.
    std::vector<std::string> lines = lines_of({std::string(VM_BUILD_DIR) + "/vmlist", "lha-1-same-names.lzh"}, dir->path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 8) + lines[1].substr(lines[1].rfind(',')), "5,5,100,,last.txt");
    EXPECT_EQ(lines[2].substr(0, 8) + lines[2].substr(lines[2].rfind(',')), "5,5,100,,sub/deeper/last.txt");
}
