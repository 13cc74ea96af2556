// Archives that the reference listers read whole and that take more than a
// walk of the headers: a zip64 behind a prefix, a zip whose entries' data lie
// outside the file, zoo folders and long names, an lzh far into a program,
// PMarc's extractor header, arj names past 2,048 bytes, and a zip cut inside
// its central directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "support/builders.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
constexpr uint64_t whole = ArcBrowser::not_damaged;

struct Listed {
    std::vector<std::string> names;
    uint64_t damaged_at = whole;
    bool self_extracting = false;
};

Listed list(const std::string& bytes) {
    TempDir dir;
    dir.write("archive", bytes);
    ArcBrowser a(dir.file("archive").c_str());
    Listed listed;
    std::string line;
    while (a.next(line)) listed.names.push_back(a.item_name.c_str());
    listed.damaged_at = a.damaged_at;
    listed.self_extracting = a.self_extracting;
    return listed;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

const std::vector<std::string> ten{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt",
                                   "f5.txt", "f6.txt", "f7.txt", "f8.txt", "f9.txt"};

// A zip of the ten files made by zip with `options`; gives its bytes.
std::string zip_made(const std::vector<std::string>& options) {
    TempDir dir;
    for (const std::string& n : ten) dir.write(n, "the text of " + n + "\n");
    std::vector<std::string> argv{"/usr/bin/zip", "-q"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(dir.file("made.zip"));
    argv.insert(argv.end(), ten.begin(), ten.end());
    EXPECT_EQ(run_process(argv, dir.path).status, 0);
    return read_whole_file(dir.file("made.zip"));
}

// Offset of the first central record.
size_t directory_start(const std::string& zip) { return zip.find(std::string("PK\x01\x02", 4)); }

// A DOS program whose header records `recorded` bytes of code, `length` long.
std::string dos_program(size_t length, size_t recorded) {
    std::string p = "MZ";
    p += static_cast<char>(recorded % 512), p += static_cast<char>(recorded % 512 >> 8);
    size_t pages = (recorded + 511) / 512;
    p += static_cast<char>(pages & 0xFF), p += static_cast<char>(pages >> 8);
    for (size_t i = p.size(); i < length; ++i) p += static_cast<char>((i * 7 + 3) % 251);
    return p;
}

// A Windows program of one section of `length` bytes from offset 0; its DOS
// header records 128 bytes.
std::string windows_program(size_t length) {
    std::string p = dos_program(length, 128);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) p[at + k] = static_cast<char>(v >> (8 * k));
    };
    put32(0x3C, 0x80);
    p.replace(0x80, 24, std::string(24, '\0'));
    p.replace(0x80, 4, std::string("PE\0\0", 4));
    p[0x86] = 1;  // one section, no optional header
    p.replace(0x98, 40, std::string(40, '\0'));
    put32(0x98 + 16, static_cast<uint32_t>(length));
    return p;
}

// An lzh level-0 header with its byte sum set, as a stub search wants it.
Bytes summed(Bytes header) {
    uint8_t sum = 0;
    for (size_t i = 2; i < header[0] + 2u; ++i) sum = static_cast<uint8_t>(sum + header[i]);
    header[1] = sum;
    return header;
}

// A zoo entry with the variable part: the long name and the folder, each
// counted with its zero byte.
Bytes zoo_entry_in(const std::string& folder, const std::string& long_name, const EntrySpec& e) {
    Bytes b = zoo_entry(e);
    b.resize(56);
    b[4] = 2;
    size_t variable = 2 + (long_name.empty() ? 0 : long_name.size() + 1) + (folder.empty() ? 0 : folder.size() + 1);
    b[51] = static_cast<uint8_t>(variable);
    b.u8(long_name.empty() ? 0 : static_cast<uint32_t>(long_name.size() + 1));
    b.u8(folder.empty() ? 0 : static_cast<uint32_t>(folder.size() + 1));
    if (!long_name.empty()) b.text(long_name).u8(0);
    if (!folder.empty()) b.text(folder).u8(0);
    b.fill_to(71);
    return b.zeros(e.packed);
}

// One member of a zoo as zoo 2.10 lays it out.
struct ZooMember {
    std::string folder, long_name, name;
    uint32_t size;
    bool deleted = false;
};

void put32_at(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A zoo chained by next offsets: each type 2 header's variable part holds the
// long name, the folder, the system id, the attributes and the version,
// then "@)#(" and a zero byte come before the data, and a header whose next
// offset is 0 ends the chain.
Bytes zoo_chain(const std::vector<ZooMember>& members) {
    constexpr uint32_t tag = 0xFDC4A7DC;
    Bytes zoo;
    zoo.text("ZOO 2.10 Archive.").u8(0x1A).fill_to(20).u32(tag).u32(42).u32(0u - 42).u8(2).u8(1).fill_to(42);
    for (const ZooMember& m : members) {
        size_t at = zoo.size();
        uint32_t long_name = m.long_name.empty() ? 0 : static_cast<uint32_t>(m.long_name.size() + 1);
        uint32_t folder = m.folder.empty() ? 0 : static_cast<uint32_t>(m.folder.size() + 1);
        zoo.u32(tag).u8(2).u8(0).u32(0).u32(0).u16(dos_date(2016, 5, 24)).u16(dos_time(23, 8)).u16(0);
        zoo.u32(m.size).u32(m.size).u8(2).u8(0).u8(m.deleted ? 1 : 0).u8(0).u32(0).u16(0).text(m.name).fill_to(at + 51);
        zoo.u16(2 + long_name + folder + 2 + 3 + 3).u8(0x7F).u16(0).u8(long_name).u8(folder);
        if (long_name) zoo.text(m.long_name).u8(0);
        if (folder) zoo.text(m.folder).u8(0);
        zoo.u16(0).zeros(3).u8(1).u16(1).text("@)#(").u8(0);
        put32_at(zoo, at + 10, static_cast<uint32_t>(zoo.size()));
        zoo.zeros(m.size);
        put32_at(zoo, at + 6, static_cast<uint32_t>(zoo.size()));
    }
    size_t end = zoo.size();
    return zoo.u32(tag).u8(2).fill_to(end + 56);
}
}  // namespace

TEST(FoundEntries, EachClassListsAsTheReferenceListersDo) {
    std::string zip64 = zip_made({"-fz"}), plain = zip_made({});
    std::string prefix(5000, 'x');
    EntrySpec member{"member.txt", 10, 10, dos_date(2001, 2, 3), dos_time(4, 5)};
    Bytes lzh_member = summed(lzh_entry(member, "-lh0-")).u8(0);
    std::string long_name(2568, 'n');
    Bytes zoo = zoo_header();
    zoo.add(zoo_entry_in("a/b", "Long.txt", {"LONG.TXT", 5, 5, 0, 0}))
        .add(zoo_entry_in("..", "", {"license", 5, 5, 0, 0}))
        .add(zoo_entry({"plain", 5, 5, 0, 0}));
    Bytes chain = zoo_chain({{"a/b", "Long name.txt", "LONGNA~1.TXT", 300},
                             {"", "", "gone", 20, true},
                             {"", "", "empty", 0},
                             {"../docs", "", "license", 11357}});
    Bytes backwards = chain;
    put32_at(backwards, 42 + 6, 42);  // the first entry's next offset leads to itself
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
        uint64_t damaged_at;
    } cases[] = {
        {"zip -fz behind a prefix", prefix + zip64, ten, whole},
        {"zip -fz behind a program", dos_program(3000, 3000) + zip64, ten, whole},
        {"a zip that lost its first 40 bytes", plain.substr(40), ten, 0},
        {"a zip that is only its central directory", plain.substr(directory_start(plain)), ten, 0},
        {"zoo folders and long names", text(zoo), {"a/b/Long.txt", "../license", "plain"}, whole},
        {"zoo chained by next offsets", text(chain), {"a/b/Long name.txt", "empty", "../docs/license"}, whole},
        {"a zoo whose next offset leads back", text(backwards), {"a/b/Long name.txt"}, 42},
        {"an lzh 70 KB into a program", dos_program(70000, 3000) + text(lzh_member), {"member.txt"}, whole},
        {"an lzh past 1 MiB, at a Windows program's end", windows_program(1100000) + text(lzh_member),
         {"member.txt"}, whole},
        {"a -pms- header before a member",
         text(Bytes(lzh_entry({"PMsfx Version 2.00 for CP/M\r\n$", 0x50000000, 30, 0, 0}, "-pms-"))
                  .add(lzh_member)),
         {"member.txt"}, whole},
        {"an arj name of 2,568 bytes",
         text(arj_main_header().add(arj_entry({long_name, 3, 3, 0, 0})).add(arj_end())), {long_name}, whole},
    };
    for (const Case& c : cases) {
        Listed listed = list(c.bytes);
        EXPECT_EQ(listed.names, c.names) << c.what;
        EXPECT_EQ(listed.damaged_at, c.damaged_at) << c.what;
    }
    EXPECT_TRUE(list(dos_program(3000, 3000) + zip64).self_extracting);
    EXPECT_FALSE(list(prefix + zip64).self_extracting);
}

// The zoo files that other projects keep as test data (VM_CORPUS, by default
// the shared corpus of this machine) list whole: zoo chains them by next
// offsets, with variable parts of every length.
TEST(FoundEntries, TheCorpusZooFilesListWhole) {
    const char* set = std::getenv("VM_CORPUS");
    std::filesystem::path corpus = set ? set : "/work/shared/corpus";
    std::error_code error;
    if (!std::filesystem::is_directory(corpus, error)) GTEST_SKIP() << "no corpus at " << corpus;
    int seen = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(corpus, error)) {
        if (file.path().extension() != ".zoo") continue;
        ++seen;
        Listed listed = list(read_whole_file(file.path().string()));
        EXPECT_FALSE(listed.names.empty()) << file.path();
        EXPECT_EQ(listed.damaged_at, whole) << file.path();
    }
    if (seen == 0) GTEST_SKIP() << "no zoo file in " << corpus;
}

// Every cut inside the central directory (unzip refuses each) lists the
// entries from their local headers and says where the directory breaks off.
TEST(FoundEntries, AZipCutInsideItsCentralDirectoryIsDamaged) {
    std::string zip = zip_made({});
    size_t start = directory_start(zip);
    for (size_t n = start; n < zip.size(); ++n) {
        Listed listed = list(zip.substr(0, n));
        EXPECT_EQ(listed.names, ten) << "cut at " << n;
        EXPECT_GE(listed.damaged_at, start) << "cut at " << n;
        EXPECT_LE(listed.damaged_at, n) << "cut at " << n;
    }
}

// The last part of a split archive holds the directory of entries whose data
// lie in the other parts.
TEST(FoundEntries, TheLastPartOfASplitZipListsItsDirectoryAsDamaged) {
    TempDir dir;
    std::vector<std::string> argv{"/usr/bin/zip", "-q", "-0", "-s", "64k", dir.file("split.zip")};
    for (int i = 0; i < 3; ++i) {
        std::string n = "big" + std::to_string(i);
        std::string content;
        for (int k = 0; k < 40000; ++k) content += static_cast<char>((k * 31 + i) % 253);
        dir.write(n, content);
        argv.push_back(n);
    }
    ASSERT_EQ(run_process(argv, dir.path).status, 0);
    ASSERT_FALSE(contents(dir.file("split.z01")).empty());
    Listed listed = list(read_whole_file(dir.file("split.zip")));
    EXPECT_EQ(listed.names, (std::vector<std::string>{"big0", "big1", "big2"}));
    EXPECT_EQ(listed.damaged_at, 0u);
}
