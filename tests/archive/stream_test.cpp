// The kinds read as a stream: damage, compressed files of one member, the
// entries kept for reading again and the form of a line without a packed size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "archive/arc_browser.h"
#include "archive/archive_file.h"
#include "archive/report_format.h"
#include "archive/stream_source.h"
#include "support/temp_dir.h"

namespace {
std::string fixture(const std::string& name) { return std::string(VM_SOURCE_DIR) + "/tests/fixtures/stream/" + name; }

std::vector<std::string> lines_of(ArcBrowser& a) {
    std::vector<std::string> lines;
    std::string line;
    while (a.next(line)) lines.push_back(line);
    return lines;
}

// The first `n` bytes of a fixture, as a file of its own.
std::string cut_copy(const TempDir& dir, const std::string& name, double part) {
    std::string bytes = read_whole_file(fixture(name));
    dir.write(name, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * part)));
    return dir.file(name);
}
}  // namespace

TEST(StreamDamage, CutAndDamagedArchivesListWhatComesBeforeAndSayWhere) {
    TempDir dir;
    struct Case {
        std::string path;
        size_t listed;         // entries before the damage, the cut one among them
        uint64_t damaged_at;   // 0: anywhere in the file
        bool in_stream;
    } cases[] = {
        {fixture("cut.tar"), 1, 1536, false},         // the second header cut
        {fixture("bad-checksum.tar"), 1, 1536, false},
        {fixture("cut.tar.gz"), 7, 0, false},         // the deflate stream cut
        {cut_copy(dir, "gnu.tar.xz", 0.6), 7, 0, false},  // the blocks before the cut unpack
        // One block, cut: nothing unpacks, not even a tar header, and the
        // file lists as a compressed file of one empty member.
        {cut_copy(dir, "gnu.tar.zst", 0.6), 1, 0, false},
        {cut_copy(dir, "gnu.tar.bz2", 0.6), 1, 0, false},
        {cut_copy(dir, "newc.cpio", 0.5), 4, 360, false},
        {cut_copy(dir, "lib.a", 0.75), 1, 170, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ArcBrowser a(c.path.c_str());
        ASSERT_TRUE(a.valid());
        std::vector<std::string> lines = lines_of(a);
        EXPECT_EQ(lines.size(), c.listed);
        ASSERT_NE(a.damaged_at, ArcBrowser::not_damaged);
        if (c.damaged_at > 0) {
            EXPECT_EQ(a.damaged_at, c.damaged_at);
        }
        EXPECT_LE(a.damaged_at, a.arc_size);
        EXPECT_EQ(a.damage_in_stream, c.in_stream);
        // The end stays the end.
        std::string line;
        EXPECT_EQ(a.next(line), 0);
    }
}

TEST(StreamDamage, ATarHeaderDamagedInsideACompressedStreamIsPlacedInTheStream) {
    TempDir dir;
    std::string tar = read_whole_file(fixture("bad-checksum.tar"));
    dir.write("bad.tar", tar);
    ASSERT_EQ(system(("gzip -n -q " + dir.file("bad.tar")).c_str()), 0);
    ArcBrowser a(dir.file("bad.tar.gz").c_str());
    EXPECT_EQ(a.kind, kind_tar_gz);
    EXPECT_EQ(lines_of(a).size(), 1u);
    EXPECT_EQ(a.damaged_at, 1536u);
    EXPECT_TRUE(a.damage_in_stream);
}

TEST(StreamSingle, ACompressedFileOfNoArchiveIsOneMemberNamedSafely) {
    TempDir dir;
    // A gzip header naming "../../evil", and an empty deflate stream.
    std::string gz("\x1f\x8b\x08\x08\0\0\0\0\0\x03../../evil\0\x03\0\0\0\0\0\0\0\0\0", 31);
    dir.write("hostile.gz", gz);
    struct Case {
        std::string path;
        int32_t kind;
        const char* name;
        uint64_t original;
    } cases[] = {
        {fixture("notes.txt.gz"), kind_gz, "notes.txt", 7},
        {fixture("notes.txt.zst"), kind_zst, "notes.txt", 7},  // zstd keeps no name: the file's, less ".zst"
        {dir.file("hostile.gz"), kind_gz, "evil", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ArcBrowser a(c.path.c_str());
        EXPECT_EQ(a.kind, c.kind);
        std::string line;
        ASSERT_EQ(a.next(line), 1);
        EXPECT_EQ(std::string(a.item_name.c_str()), c.name);
        EXPECT_EQ(a.original, c.original);
        // The member's packed size is the file's.
        EXPECT_EQ(a.packed, a.arc_size);
        EXPECT_TRUE(a.packed_known);
        EXPECT_EQ(a.next(line), 0);
        EXPECT_EQ(a.damaged_at, ArcBrowser::not_damaged);
    }
}

TEST(StreamKept, EntriesOfACompressedTarAreReadAgainFromWhatWasKept) {
    ArcBrowser a(fixture("gnu.tar.xz").c_str());
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;
    std::string line;
    while (a.next(line)) {
        lines.push_back(line);
        positions.push_back(a.entry_position);
    }
    ASSERT_EQ(lines.size(), 14u);
    for (size_t i = lines.size(); i-- > 0;) {
        ASSERT_EQ(a.decode_at(positions[i], line), 1);
        EXPECT_EQ(line, lines[i]);
    }
    EXPECT_EQ(a.decode_at(12345, line), 0);  // no kept entry there
}

TEST(StreamForm, AMemberOfACompressedStreamShowsNoPackedSize) {
    setenv("TZ", "UTC", 1);
    tzset();
    ArcBrowser a(fixture("gnu.tar.gz").c_str());
    std::vector<std::string> lines = lines_of(a);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "640,-,  -,06-05-24,07:08,readme.txt");
    // The totals give the archive's size on disk as packed.
    std::string totals;
    a.bottom_report(totals);
    EXPECT_EQ(totals, "1050330," + std::to_string(a.arc_size) + ",  0%, , ,14 files");
    // On the screen the columns hold: the name at 41.
    std::string screen;
    append_screen_entry(screen, 640, 0, 0, 6, 5, 44, 7, 8, false);
    EXPECT_EQ(screen, "      640        -   -   06-05-24 07:08  ");
    EXPECT_EQ(screen.size(), 41u);
    screen.clear();
    append_screen_totals(screen, 640, 0, 0, 3, "files", false);
    EXPECT_EQ(screen.find("3 files"), 41u);
    // A plain tar keeps what each member stores: a sparse file's data blocks.
    ArcBrowser plain(fixture("gnu.tar").c_str());
    std::vector<std::string> plain_lines = lines_of(plain);
    EXPECT_EQ(plain_lines[11], "1048576,4096,  0,06-05-24,07:08,sparse.bin");
    EXPECT_EQ(plain_lines[12], "4,4,100,04-03-60,05:06,before-1970.txt");
}

namespace {
uint32_t crc32_of(const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

std::string le32_bytes(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// A gzip member holding `data` in one stored deflate block.
std::string stored_member(const std::string& data) {
    std::string m("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10);
    m += '\x01';
    m += static_cast<char>(data.size());
    m += static_cast<char>(data.size() >> 8);
    m += static_cast<char>(~data.size());
    m += static_cast<char>(~data.size() >> 8);
    return m + data + le32_bytes(crc32_of(data)) + le32_bytes(static_cast<uint32_t>(data.size()));
}
}  // namespace

// The gzip source reads the file in blocks of 1 MiB; a member may end at any
// byte around a block's end, its trailer read ahead of the refill.
TEST(StreamSingle, GzipMembersEndingAtEveryByteAroundARefillAreAllRead) {
    TempDir dir;
    const std::string one = stored_member("x");
    for (size_t first = 0; first < one.size(); ++first) {
        SCOPED_TRACE(first);
        std::string file = stored_member(std::string(first, 'a'));
        uint64_t expected = first;
        while (file.size() < (1u << 20) + 100) {
            file += one;
            ++expected;
        }
        dir.write("members.gz", file);
        ArcBrowser a(dir.file("members.gz").c_str());
        std::string line;
        ASSERT_EQ(a.next(line), 1);
        EXPECT_EQ(a.original, expected);
        EXPECT_EQ(a.damaged_at, ArcBrowser::not_damaged);
    }
}

TEST(StreamEntryKind, FoldersAndSymlinksAreMarkedWhereTheFormatSaysSo) {
    struct Case {
        std::string archive, name;
        uint8_t flags;  // of entry_folder, entry_link
    } cases[] = {
        {"links.tar", "target.txt", 0},     {"links.tar", "link.txt", 0},  // a hard link is a file
        {"links.tar", "symlink", entry_link}, {"gnu.tar", "empty-folder/", entry_folder},
        {"initramfs.cpio.gz", "sub", entry_folder},  // a cpio's folder has no '/'
        {"initramfs.cpio.gz", "long-link", entry_link}, {"initramfs.cpio.gz", "readme.txt", 0},
        {"odc.cpio", "empty-folder", entry_folder}, {"lib.a", "short.o", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive + " " + c.name);
        ArcBrowser a(fixture(c.archive).c_str());
        std::string line;
        bool found = false;
        while (a.next(line)) {
            Entry e = a.reached_entry();
            if (e.name != c.name) continue;
            found = true;
            EXPECT_EQ(e.flags & (entry_folder | entry_link), c.flags);
            Entry again;
            ASSERT_TRUE(a.entry_at(e.position, again));
            EXPECT_EQ(again.flags & (entry_folder | entry_link), c.flags);
        }
        EXPECT_TRUE(found);
    }
    // A compressed cpio is a cpio, its compression said in the header line.
    ArcBrowser ramfs(fixture("initramfs.cpio.gz").c_str());
    EXPECT_EQ(ramfs.kind, kind_cpio);
    std::string top;
    EXPECT_EQ(ramfs.top_report(top).substr(0, 12), "cpio, gzip: ");
    EXPECT_EQ(ramfs.hard_link_target("readme.txt"), "");
    ArcBrowser links(fixture("links.tar").c_str());
    std::string line;
    while (links.next(line)) {
    }
    EXPECT_EQ(links.hard_link_target("link.txt"), "target.txt");
}

namespace {
// Words and stretches of bytes that do not compress, the same on every run.
std::string mixed_data(size_t size) {
    std::string data;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 16; };
    while (data.size() < size) {
        if (next() % 10 < 3) {
            for (int i = 0; i < 2000; ++i) data += static_cast<char>(next());
        } else {
            for (int w = 0; w < 300; ++w) data += "word" + std::to_string(next() % 3000) + ' ';
        }
    }
    data.resize(size);
    return data;
}

struct Unpacked {
    std::string bytes;
    uint64_t damaged_at;
    bool in_stream;
};

// The unpacked bytes after the first `passed_over`, which are skipped.
Unpacked unpack_xz(const std::string& path, bool threaded, uint64_t passed_over = 0) {
    ArchiveFile file;
    EXPECT_TRUE(file.open(path.c_str()));
    auto source = open_decompressed(file, Compression::Xz, threaded);
    Unpacked u;
    EXPECT_EQ(source->skip(passed_over), passed_over);
    std::string buffer(100000, '\0');
    while (size_t n = source->read(reinterpret_cast<uint8_t*>(buffer.data()), buffer.size())) u.bytes.append(buffer, 0, n);
    u.damaged_at = source->damaged_at;
    u.in_stream = source->damage_in_stream;
    return u;
}
}  // namespace

// An xz of many blocks unpacks on threads, its input held back at first:
// the same bytes as on one thread and as written, and damage at the same
// place on every run, before the threads all start and after.
TEST(StreamXz, ManyBlocksOnThreadsGiveTheBytesAndTheDamageOfOneThread) {
    TempDir dir;
    const std::string data = mixed_data(5 << 20);
    dir.write("data", data);
    dir.write("head", data.substr(0, 300000));
    for (const char* name : {"data", "head"}) {
        std::string file = dir.file(name);
        ASSERT_EQ(system(("xz -1 -T4 --block-size=256KiB -c " + file + " > " + file + ".xz").c_str()), 0);
    }
    // One block with no sizes in its header, which no thread can take ahead.
    ASSERT_EQ(system(("xz -1 -T1 -c " + dir.file("data") + " > " + dir.file("one.xz")).c_str()), 0);
    const std::string packed = read_whole_file(dir.file("data.xz"));
    ASSERT_GT(packed.size(), 1u << 20);
    auto damaged = [&](size_t at) {
        std::string d = packed;
        d[at] = static_cast<char>(d[at] ^ 0x55);
        return d;
    };
    struct Case {
        const char* name;
        std::string file;
        std::string unpacked;  // empty: damaged
    } cases[] = {
        {"whole", packed, data},
        {"one block", read_whole_file(dir.file("one.xz")), data},
        {"damaged in the first block", damaged(5000), ""},
        {"damaged at a quarter", damaged(packed.size() / 4), ""},
        {"damaged at three quarters", damaged(packed.size() * 3 / 4), ""},
        // A megabyte of stream padding after a short first stream: nothing
        // comes out of it, so the input held back must grow past it.
        {"padding between streams", read_whole_file(dir.file("head.xz")) + std::string(1 << 20, '\0') + packed,
         data.substr(0, 300000) + data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("case.xz", c.file);
        Unpacked one = unpack_xz(dir.file("case.xz"), false);
        if (!c.unpacked.empty()) {
            EXPECT_EQ(one.damaged_at, StreamSource::not_damaged);
            EXPECT_TRUE(one.bytes == c.unpacked);
            // Passing over bytes ends where reading them would.
            const uint64_t passed_over = 300001;
            EXPECT_TRUE(unpack_xz(dir.file("case.xz"), true, passed_over).bytes == c.unpacked.substr(passed_over));
        } else {
            // What comes before the damaged block is delivered, and the
            // damage is placed where the delivered bytes end.
            EXPECT_GT(one.bytes.size(), 0u);
            EXPECT_EQ(one.damaged_at, one.bytes.size());
            EXPECT_TRUE(one.in_stream);
        }
        for (int run = 0; run < 3; ++run) {
            Unpacked threads = unpack_xz(dir.file("case.xz"), true);
            EXPECT_TRUE(threads.bytes == one.bytes);
            EXPECT_EQ(threads.damaged_at, one.damaged_at);
            EXPECT_EQ(threads.in_stream, one.in_stream);
        }
    }
}

// A tar whose first headers come while the input is held back and the rest
// on every thread lists as the plain tar does, line for line.
TEST(StreamXz, ATarOfManyBlocksListsAsThePlainTar) {
    TempDir dir;
    const std::string data = mixed_data(3 << 20);
    std::string files;
    for (size_t i = 0, at = 0; at < data.size(); ++i) {
        size_t size = 1000 + i * 7919 % 90000;
        std::string name = "file" + std::to_string(i);
        dir.write(name, data.substr(at, size));
        files += ' ' + name;
        at += size;
    }
    std::string tar = dir.file("tree.tar");
    ASSERT_EQ(system(("tar -C " + dir.path + " -cf " + tar + files + " && xz -1 -T4 --block-size=128KiB -k " + tar).c_str()), 0);
    ArcBrowser plain(tar.c_str()), packed((tar + ".xz").c_str());
    EXPECT_EQ(packed.kind, kind_tar_xz);
    std::string line;
    size_t entries = 0;
    while (plain.next(line)) {
        ASSERT_EQ(packed.next(line), 1);
        EXPECT_EQ(packed.stored_name(), plain.stored_name());
        EXPECT_EQ(packed.original, plain.original);
        ++entries;
    }
    EXPECT_EQ(packed.next(line), 0);
    EXPECT_GT(entries, 60u);
    EXPECT_EQ(packed.damaged_at, ArcBrowser::not_damaged);
}
