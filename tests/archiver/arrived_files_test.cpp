// What an unpack reads of its private folder in one listing: each regular
// file's bytes and mode as the disk has them (looked at on several threads
// when there are thousands), nothing reached through a link, and the folders
// with what is odd in them; and an unpack of thousands that lands with safe
// modes and counts the bytes on the disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/private_folder.h"
#include "support/process.h"
#include "support/shipped_definitions.h"
#include "support/temp_dir.h"

namespace {
// Enough files and folders for the folders to be shared among threads.
constexpr int many = 2500;

std::string numbered(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%02d/f%04d", i % 25, i);
    return name;
}

// Sizes and modes that differ from file to file, 06777 among them.
std::string bytes_for(int i) { return std::string(static_cast<size_t>(i % 7) * 100, 'x'); }
mode_t mode_for(int i) { return i % 5 == 0 ? 06777 : i % 3 == 0 ? 0600 : 0644; }

void make_files(const TempDir& dir) {
    for (int d = 0; d < 25; ++d) {
        char folder[8];
        std::snprintf(folder, sizeof folder, "d%02d", d);
        mkdir(dir.file(folder).c_str(), 0755);
    }
    for (int i = 0; i < many; ++i) {
        dir.write(numbered(i), bytes_for(i));
        chmod(dir.file(numbered(i)).c_str(), mode_for(i));
    }
}
}  // namespace

TEST(ArrivedFiles, TellsEachFilesBytesAndModeAndNothingThroughALink) {
    TempDir dir, outside;
    make_files(dir);
    outside.write("secret", "outside");
    ASSERT_EQ(symlink(outside.file("secret").c_str(), dir.file("d01/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.path.c_str(), dir.file("d02/out").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.file("d03/fifo").c_str(), 0600), 0);

    for (size_t threads : {1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        ArrivedFiles arrived(dir.path, threads);
        for (int i = 0; i < many; ++i) {
            const ArrivedFiles::File* file = arrived.file(numbered(i));
            ASSERT_NE(file, nullptr) << numbered(i);
            EXPECT_EQ(file->bytes, static_cast<int64_t>(bytes_for(i).size())) << numbered(i);
            EXPECT_EQ(file->mode & 07777, mode_for(i)) << numbered(i);
            EXPECT_TRUE(S_ISREG(file->mode));
        }
        struct Case {
            std::string path;
            bool file;
        } cases[] = {
            {"d00/f0000", true}, {"./d00//f0000", true}, {"d00/./f0000", true}, {"d01/link", false},
            {"d02/out/secret", false}, {"d03/fifo", false}, {"d00", false}, {"../d00/f0000", false},
            {"d00/f9999", false},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(arrived.has(c.path), c.file) << c.path;
            if (plain_path(c.path)) EXPECT_EQ(arrived.file(c.path) != nullptr, c.file) << c.path;
        }

        // The top, then its 25 folders: a hundred files in each, and the
        // folders that hold a link or a fifo marked.
        const std::vector<ArrivedFiles::Folder>& folders = arrived.folders();
        ASSERT_EQ(folders.size(), 26u);
        EXPECT_EQ(folders[0].path, "");
        EXPECT_EQ(folders[0].inside.size(), 25u);
        for (size_t at : folders[0].inside) {
            const ArrivedFiles::Folder& f = folders[at];
            EXPECT_EQ(f.files, many / 25) << f.path;
            EXPECT_EQ(f.odd, f.path == "d01" || f.path == "d02" || f.path == "d03") << f.path;
        }
    }
}

class ArrivedUnpack : public WithShippedDefinitions {};

TEST_F(ArrivedUnpack, ThousandsLandWithSafeModesAndTheirBytesCounted) {
    TempDir staging, dir, cwd;
    make_files(staging);
    std::string archive = dir.file("many.zip");
    ASSERT_EQ(run_process({"/usr/bin/zip", "-q", "-r", archive, "."}, staging.path).status, 0);
    std::vector<std::string> names;
    int64_t bytes = 0;
    for (int i = 0; i < many; ++i) names.push_back(numbered(i)), bytes += static_cast<int64_t>(bytes_for(i).size());

    mode_t was = umask(022);
    ASSERT_EQ(chdir(cwd.path.c_str()), 0);
    ArcManager m(archive.c_str());
    UnpackResult r;
    {
        UnpackPlan plan;
        testing::internal::CaptureStdout();
        bool extracted = m.extract_for_unpack(names, "", true, ".", plan);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(extracted) << m.trouble;
        EXPECT_EQ(plan.missing, 0);
        r = move_unpacked(plan, OnExisting::Skip, archive);
    }
    umask(was);
    EXPECT_EQ(r.landed, many) << r.trouble;
    EXPECT_EQ(r.bytes, bytes);
    for (int i = 0; i < many; ++i) {
        struct stat st {};
        ASSERT_EQ(lstat(cwd.file(numbered(i)).c_str(), &st), 0) << numbered(i);
        EXPECT_EQ(st.st_mode & 07777, mode_for(i) & 0755) << numbered(i);
    }
}
