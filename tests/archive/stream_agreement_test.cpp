// The kinds read as a stream list what their own tools list, fixture by
// fixture: names, sizes and (where the tool shows it whole) the time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/process.h"

namespace {
struct Member {
    std::string name;
    long size = -1;
    std::string time;  // "YYYY-MM-DD HH:MM", or empty where the tool does not show it so
    bool operator==(const Member& o) const {
        return name == o.name && size == o.size && (time.empty() || o.time.empty() || time == o.time);
    }
};

std::ostream& operator<<(std::ostream& out, const Member& m) { return out << m.name << " " << m.size << " " << m.time; }

std::string fixture(const std::string& name) { return std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/" + name; }

struct Kind {
    const char* file;
    int32_t kind;
};

std::vector<Member> ours(const std::string& file, int32_t& kind) {
    setenv("TZ", "UTC", 1);
    tzset();
    ArcBrowser a(fixture(file).c_str());
    kind = a.kind;
    std::vector<Member> members;
    std::string line;
    while (a.next(line)) {
        char time[32];
        std::snprintf(time, sizeof time, "%04d-%02u-%02u %02u:%02u", a.year + 1980, a.month, a.day, a.hour, a.minute);
        members.push_back({a.item_name.c_str(), static_cast<long>(a.original), time});
    }
    EXPECT_EQ(a.damaged_at, ArcBrowser::not_damaged) << file;
    return members;
}

std::vector<std::vector<std::string>> lines_of(const std::vector<std::string>& argv, std::vector<std::string>& raw) {
    ProcessResult r = run_process(argv, std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream",
                                  {"TZ=UTC", "LC_ALL=C.UTF-8"});
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
        std::istringstream words(l);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        lines.push_back(w);
        raw.push_back(l);
    }
    return lines;
}

// The name is what follows the `at`th word, up to " -> " or " link to ".
std::string name_from(const std::string& line, size_t at) {
    size_t p = 0;
    for (size_t i = 0; i < at; ++i) {
        p = line.find_first_not_of(' ', p);
        p = line.find(' ', p);
    }
    std::string name = line.substr(line.find_first_not_of(' ', p));
    for (const char* link : {" -> ", " link to "}) {
        size_t l = name.find(link);
        if (l != std::string::npos) name.resize(l);
    }
    return name;
}

// tar tvf --full-time: mode, owner, size, date, time, name.
std::vector<Member> gnu_tar(const std::string& file) {
    std::vector<std::string> raw;
    auto lines = lines_of({"/usr/bin/tar", "tvf", file, "--full-time", "--quoting-style=literal"}, raw);
    std::vector<Member> members;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() >= 6)
            members.push_back({name_from(raw[i], 5), std::stol(lines[i][2]),
                               lines[i][3] + " " + lines[i][4].substr(0, 5)});
    return members;
}

// bsdtar writes a byte it cannot show (the others need no such escape) as "\" and three octal digits.
std::string octal_unescaped(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name.find_first_not_of("01234567", i + 1) >= i + 4) {
            out += static_cast<char>(std::stoi(name.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The members a lister shows as words, the size at word `size_at` and the
// name from word `name_at` on, without the time.
std::vector<Member> listed_by(const std::vector<std::string>& argv, size_t size_at, size_t name_at) {
    std::vector<std::string> raw;
    auto lines = lines_of(argv, raw);
    std::vector<Member> members;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > name_at)
            members.push_back({octal_unescaped(name_from(raw[i], name_at)), std::stol(lines[i][size_at]), ""});
    return members;
}

// bsdtar tvf: mode, links, owner, group, size, month, day, year or time, name.
std::vector<Member> bsdtar(const std::string& file) { return listed_by({"/usr/bin/bsdtar", "tvf", file}, 4, 8); }
// ar tv: mode, uid/gid, size, month, day, time, year, name.
std::vector<Member> ar(const std::string& file) { return listed_by({"/usr/bin/ar", "tv", file}, 2, 7); }
// cpio -itv: mode, links, owner, group, size, month, day, year or time, name.
std::vector<Member> cpio(const std::string& file) {
    return listed_by({"/usr/bin/cpio", "-itv", "--quiet", "-F", file}, 4, 8);
}

struct Case {
    const char* file;
    int32_t kind;
    std::vector<Member> (*theirs)(const std::string&);
};

const Case cases[] = {
    {"v7.tar", kind_tar, gnu_tar},
    {"oldgnu.tar", kind_tar, gnu_tar},
    {"gnu.tar", kind_tar, gnu_tar},
    {"ustar.tar", kind_tar, gnu_tar},
    {"posix.tar", kind_tar, gnu_tar},
    {"base256.tar", kind_tar, gnu_tar},
    {"bsdtar.tar", kind_tar, bsdtar},
    {"posix.tar", kind_tar, bsdtar},
    {"gnu.tar.gz", kind_tar_gz, gnu_tar},
    {"pigz.tgz", kind_tar_gz, gnu_tar},
    {"members.tar.gz", kind_tar_gz, gnu_tar},
    {"gnu.tar.bz2", kind_tar_bz2, gnu_tar},
    {"gnu.tar.xz", kind_tar_xz, gnu_tar},
    {"gnu.tar.zst", kind_tar_zst, gnu_tar},
    {"frames.tar.zst", kind_tar_zst, gnu_tar},
    {"lib.a", kind_ar, ar},
    {"bsd.a", kind_ar, ar},
    {"fixture.deb", kind_ar, ar},
    {"newc.cpio", kind_cpio, cpio},
    {"odc.cpio", kind_cpio, cpio},
    {"crc.cpio", kind_cpio, cpio},
};
}  // namespace

TEST(StreamAgreement, EachFixtureListsAsItsToolListsIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int32_t kind = kind_none;
        std::vector<Member> listed = ours(c.file, kind), expected = c.theirs(c.file);
        EXPECT_EQ(kind, c.kind);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(listed, expected);
    }
}
