// 7z, rar, cab and ISO images listed by vm agree with the listings of the
// tools made for them, kept beside each fixture: `lsar -j` for rar (as
// .expected lines), `7zz l -slt` for 7z, cab and ISO, `isoinfo -f` and
// `gcab -l` for the names.  Damaged and cut copies list what comes before
// the damage and say where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
const std::string rar_dir = std::string(VM_SOURCE_DIR) + "/tests/fixtures/rar/";
const std::string modern_dir = std::string(VM_SOURCE_DIR) + "/tests/fixtures/modern/";

// One entry as the tools' listings show it.
struct Row {
    std::string name;  // a folder's with a '/' after it
    uint64_t size = 0, packed = 0;
    std::string time;   // YYYY-MM-DD HH:MM, UTC
    std::string flags;  // d folder, l link, e encrypted
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.name << " " << r.size << " " << r.packed << " " << r.time << " [" << r.flags << "]";
}

class InUtc : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved = tz ? tz : "";
        had = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool had = false;
};

std::vector<Row> vm_rows(const std::string& path, ArcBrowser* keep = nullptr) {
    ArcBrowser own(path.c_str());
    ArcBrowser& a = keep ? *keep : own;
    std::vector<Row> rows;
    std::string line;
    while (a.next(line)) {
        Row r;
        r.name = a.shown_name(a.stored_name());
        r.size = a.original;
        r.packed = a.packed;
        char t[32];
        std::snprintf(t, sizeof t, "%04d-%02u-%02u %02u:%02u", a.year + 1980, a.month, a.day, a.hour, a.minute);
        r.time = t;
        if (!r.name.empty() && r.name.back() == '/') r.flags += 'd';
        if ((a.entry_marks & entry_link)) r.flags += 'l';
        if ((a.entry_marks & entry_encrypted)) r.flags += 'e';
        rows.push_back(r);
    }
    return rows;
}

std::vector<Row> expected_rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t')) f.push_back(field);
        f.resize(5);
        rows.push_back({f[0], std::stoull(f[1]), std::stoull(f[2]), f[3], f[4]});
    }
    return rows;
}

// The entries of `7zz l -slt`, one map of "Key = Value" lines each.
std::vector<std::map<std::string, std::string>> slt_entries(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::map<std::string, std::string>> entries;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find(" = ");
        if (line.empty() || line == "----------") continue;
        if (eq == std::string::npos) {
            size_t bare = line.find(" =");
            if (bare == std::string::npos) continue;
            eq = bare;
        }
        std::string key = line.substr(0, eq), value = eq + 3 <= line.size() ? line.substr(eq + 3) : "";
        if (key == "Path") entries.emplace_back();
        if (!entries.empty()) entries.back()[key] = value;
    }
    return entries;
}

uint64_t number(const std::string& s) { return s.empty() ? 0 : std::stoull(s); }

std::vector<Row> slt_rows(const std::string& path) {
    std::vector<Row> rows;
    for (auto& e : slt_entries(path)) {
        Row r;
        bool folder = e["Folder"] == "+" || e["Attributes"].rfind("D", 0) == 0;
        r.name = e["Path"] + (folder ? "/" : "");
        r.size = number(e["Size"]);
        r.packed = number(e["Packed Size"]);
        r.time = e["Modified"].substr(0, 16);
        if (folder) r.flags += 'd';
        std::string attributes = e["Attributes"];
        if (!e["Symbolic Link"].empty() || attributes.find(" l") != std::string::npos) r.flags += 'l';
        if (e["Encrypted"] == "+") r.flags += 'e';
        rows.push_back(r);
    }
    return rows;
}

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string bytes_of_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ModernKinds : public InUtc {};
}  // namespace

// Every rar fixture but the later volumes of a set, which lsar lists as the
// whole set from its first volume while vm lists each file as it stands.
TEST_F(ModernKinds, RarListsAsLsarDoes) {
    for (const char* name :
         {"rar2-dos-comments.rar", "rar4-comments.rar", "rar4-compressed-dirs.rar", "rar4-encrypted-files.rar",
          "rar4-solid.rar", "rar4-stored-unix-symlink.rar", "rar4-truncated.rar", "rar4-unicode-names.rar",
          "rar4-sfx.exe", "rar5-blake2-hash.rar", "rar5-comment-times.rar", "rar5-empty-file.rar",
          "rar5-encrypted-data.rar", "rar5-folders-cyrillic.rar", "rar5-nanosecond-times.rar", "rar5-solid-utf8.rar",
          "rar5-stored.rar", "rar5-unix-symlinks.rar", "rar5-utf8-names-links.rar", "rar5-windows-links.rar"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vm_rows(rar_dir + name), expected_rows(rar_dir + name + ".expected"));
    }
}

TEST_F(ModernKinds, RarVolumesListWhatEachFileHolds) {
    // The first volume holds all nine entries; the last one's packed part
    // is what lies in that file.
    std::vector<Row> first = vm_rows(rar_dir + "rar5-solid-volumes.vol01.rar");
    std::vector<Row> set = expected_rows(rar_dir + "rar5-solid-volumes.vol01.rar.expected");
    ASSERT_EQ(first.size(), set.size());
    for (size_t i = 0; i + 1 < set.size(); ++i) EXPECT_EQ(first[i], set[i]);
    EXPECT_EQ(first.back().name, set.back().name);
    EXPECT_LT(first.back().packed, set.back().packed);
    for (const char* part : {"rar5-solid-volumes.vol03.rar", "rar4-volumes.vol2.rar"}) {
        std::vector<Row> rows = vm_rows(rar_dir + part);
        ASSERT_EQ(rows.size(), 1u) << part;
    }
}

TEST_F(ModernKinds, EncryptedHeadersAreSaidAndListNothing) {
    for (std::string path : {rar_dir + "rar4-encrypted-headers.rar", rar_dir + "rar5-header-encryption.rar",
                             modern_dir + "encrypted-headers.7z"}) {
        ArcBrowser a(path.c_str());
        EXPECT_TRUE(a.valid()) << path;
        EXPECT_TRUE(vm_rows(path, &a).empty()) << path;
        EXPECT_TRUE(a.headers_encrypted) << path;
        EXPECT_EQ(a.damaged_at, ArcBrowser::not_damaged) << path;
    }
}

// 7zz shows no packed size for the entries of a solid block after its
// first, where vm shows 0; for a cabinet it shows none at all.
TEST_F(ModernKinds, SevenZipCabAndIsoListAs7zzDoes) {
    for (const char* name : {"solid.7z", "nonsolid.7z", "plain-header.7z", "encrypted-data.7z", "empty.7z",
                             "files.cab", "stored.cab", "plain.iso", "joliet.iso", "rockridge.iso", "xorriso.iso",
                             "nested.iso"}) {
        SCOPED_TRACE(name);
        std::vector<Row> ours = vm_rows(modern_dir + name), theirs = slt_rows(modern_dir + name + ".slt");
        bool cab = std::string(name).find(".cab") != std::string::npos;
        bool iso = std::string(name).find(".iso") != std::string::npos;
        for (Row& r : ours) {
            if (cab) r.packed = 0;
            if (iso) r.packed = 0;  // 7zz shows none for a file of an image
        }
        for (Row& r : theirs) {
            if (iso) r.packed = 0;
            if (cab) r.time = r.time.substr(0, 16);
        }
        // The ISO tree is read folder by folder: compare as sets.
        if (iso) {
            std::sort(ours.begin(), ours.end(), [](auto& a, auto& b) { return a.name < b.name; });
            std::sort(theirs.begin(), theirs.end(), [](auto& a, auto& b) { return a.name < b.name; });
        }
        EXPECT_EQ(ours, theirs);
    }
}

TEST_F(ModernKinds, NamesAgreeWithIsoinfoAndGcab) {
    for (const char* name : {"plain.iso", "rockridge.iso"}) {
        std::vector<std::string> ours, theirs;
        for (const Row& r : vm_rows(modern_dir + name))
            ours.push_back("/" + (r.flags.find('d') != std::string::npos ? r.name.substr(0, r.name.size() - 1) : r.name));
        for (std::string line : lines_of(modern_dir + name + ".names")) {
            size_t version = line.rfind(";1");
            if (version != std::string::npos && version + 2 == line.size()) line.erase(version);
            theirs.push_back(line);
        }
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs) << name;
    }
    for (const char* name : {"files.cab", "stored.cab"}) {
        std::vector<std::string> ours, theirs;
        for (const Row& r : vm_rows(modern_dir + name)) ours.push_back(r.name + " " + std::to_string(r.size));
        for (std::string line : lines_of(modern_dir + name + ".names")) {
            std::replace(line.begin(), line.end(), '\\', '/');
            // NAME SIZE DATE TIME ATTRIBUTES: the name may hold blanks.
            std::vector<size_t> blanks;
            for (size_t i = 0; i < line.size(); ++i)
                if (line[i] == ' ') blanks.push_back(i);
            ASSERT_GE(blanks.size(), 4u) << line;
            theirs.push_back(line.substr(0, blanks[blanks.size() - 3]));
        }
        EXPECT_EQ(ours, theirs) << name;
    }
}

// Cut copies of each kind: the entries before the cut, then the damage said.
TEST_F(ModernKinds, CutAndDamagedCopiesListWhatComesBefore) {
    struct Case {
        std::string path;
        size_t keep;              // bytes kept of the file
        bool entries_before;      // some entries are still listed
    };
    const Case cases[] = {
        {rar_dir + "rar4-compressed-dirs.rar", 30000, true},
        {rar_dir + "rar5-folders-cyrillic.rar", 30000, true},
        {modern_dir + "solid.7z", 1000, false},  // the header at the end is gone
        {modern_dir + "files.cab", 100, true},    // the file table is cut
        {modern_dir + "files.cab", 300, true},    // the folder's data is cut
        {modern_dir + "xorriso.iso", 40000, false},  // the tree's sectors are gone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes = bytes_of_file(c.path).substr(0, c.keep);
        ArcBrowser a(c.path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(a.valid());
        std::vector<Row> rows = vm_rows("", &a);
        EXPECT_NE(a.damaged_at, ArcBrowser::not_damaged);
        EXPECT_EQ(!rows.empty(), c.entries_before) << rows.size();
    }
    // A byte changed inside a rar 5 header breaks its CRC: the walk stops there.
    std::string bytes = bytes_of_file(rar_dir + "rar5-stored.rar");
    bytes[40] = static_cast<char>(bytes[40] ^ 0x55);
    ArcBrowser a("x.rar", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_TRUE(vm_rows("", &a).empty());
    EXPECT_NE(a.damaged_at, ArcBrowser::not_damaged);
}

TEST_F(ModernKinds, EachKindIsNamedInTheHeaderLine) {
    for (auto [path, kind] : std::vector<std::pair<std::string, const char*>>{
             {modern_dir + "solid.7z", "7z: "}, {rar_dir + "rar5-stored.rar", "rar: "},
             {rar_dir + "rar4-sfx.exe", "rar, self-extracting: "}, {modern_dir + "files.cab", "cab: "},
             {modern_dir + "plain.iso", "iso: "}}) {
        ArcBrowser a(path.c_str());
        std::string line;
        EXPECT_EQ(a.top_report(line).rfind(kind, 0), 0u) << line;
    }
}

// vmlist lists the new kinds in the same form and says in words what it
// cannot list.
TEST_F(ModernKinds, VmlistListsThemAndSaysWhenTheHeadersAreEncrypted) {
    const std::string vmlist = std::string(VM_BUILD_DIR) + "/vmlist";
    ProcessResult solid = run_process({vmlist, modern_dir + "solid.7z"}, modern_dir, {"TZ=UTC"});
    EXPECT_EQ(solid.status, 0);
    EXPECT_NE(solid.out.find("\n5,1397,  7,04-03-24,15:06,deep/a/b/c/d/e/f/g/h/i/bottom.txt\n"), std::string::npos)
        << solid.out;
    EXPECT_NE(solid.out.find("\n18419,1397,"), std::string::npos) << solid.out;
    ProcessResult locked = run_process({vmlist, rar_dir + "rar5-header-encryption.rar"});
    EXPECT_EQ(locked.status, 0);
    EXPECT_NE(locked.err.find(": the headers are encrypted; a password is needed to list the entries"),
              std::string::npos)
        << locked.err;
}
