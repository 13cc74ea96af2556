// vmlist's listing in blocks of entries on several threads against the walk
// on one thread: the same bytes out, the same messages and status, in every
// form, whatever the blocks' size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/builders.h"
#include "support/process.h"

namespace {
std::string vmlist() { return std::string(VM_BUILD_DIR) + "/vmlist"; }

// The kinds listed in blocks, built byte by byte: ASCII names, then names a
// code page must be guessed for (the guess then walks the whole directory
// before printing them), headers that are passed over, a walk that ends
// where the file does not.
std::vector<std::string> built_archives() {
    std::vector<std::string> paths;
    EntrySpec e{"", 10, 4, dos_date(2001, 2, 3), dos_time(4, 5, 6)};
    auto named = [&](const std::string& name) {
        e.name = name;
        return e;
    };
    Bytes lzh;
    for (int i = 0; i < 7; ++i) lzh.add(lzh_entry(named("dir\\file" + std::to_string(i) + ".txt")));
    lzh.add(lzh_entry(named("caf\x82\\\x8e\x9a.txt"))).add(lzh_entry(named("last.txt"))).zeros(1);
    paths.push_back(write_temp_file(lzh, "names.lzh"));

    // Headers longer than the hundred bytes read at once, whose extended
    // headers are read further on, some of them across the end of the
    // file's window of 64 KiB.
    Bytes long_headers;
    for (int i = 0; i < 2000; ++i)
        long_headers.add(lzh1_entry(named("x"), {{1, std::string(1000, 'a') + std::to_string(i)}, {0x54, "\1\2\3\4"}}));
    long_headers.zeros(1);
    paths.push_back(write_temp_file(long_headers, "long.lzh"));

    Bytes arj = arj_main_header();
    for (int i = 0; i < 5; ++i) arj.add(arj_entry(named("f" + std::to_string(i))));
    arj.add(arj_entry(named("note"), 46, 0, 2)).add(arj_entry(named("\x80\x81\x82"))).add(arj_entry(named("g"))).add(arj_end());
    paths.push_back(write_temp_file(arj, "skips.arj"));

    Bytes zoo = zoo_header();
    for (int i = 0; i < 6; ++i) zoo.add(zoo_entry(named("z" + std::to_string(i)), i == 3));
    paths.push_back(write_temp_file(zoo, "deleted.zoo"));

    Bytes pak;
    for (int i = 0; i < 6; ++i) pak.add(pak_entry(named("p" + std::to_string(i))));
    // Cut in its last header: the damage is found in the last block.
    pak.resize(pak.size() - 20);
    paths.push_back(write_temp_file(pak, "cut.arc"));

    Bytes hyp;
    for (int i = 0; i < 5; ++i) hyp.add(hyp_entry(named("h" + std::to_string(i))));
    paths.push_back(write_temp_file(hyp, "five.hyp"));
    return paths;
}

std::vector<std::string> fixture_archives() {
    std::vector<std::string> paths;
    for (const char* dir : {"fixtures/zip", "fixtures/arj", "fixtures/pak", "fixtures/lzh", "fixtures/names"})
        for (const auto& f : std::filesystem::directory_iterator(dir)) {
            std::string ext = f.path().extension().string();
            if (ext == ".zip" || ext == ".arj" || ext == ".arc" || ext == ".lzh") paths.push_back(f.path().string());
        }
    return paths;
}

std::string outcome(const ProcessResult& r) { return r.out + "\n--- stderr\n" + r.err + "--- status " + std::to_string(r.status); }
}  // namespace

TEST(VmlistBlocks, ListAsTheWalkOnOneThreadInEveryForm) {
    std::vector<std::string> archives = fixture_archives();
    for (const std::string& p : built_archives()) archives.push_back(p);
    // A zip cut inside its directory is walked by its local headers, on one thread.
    std::string cut = write_temp_file(Bytes(), "cut.zip");
    std::filesystem::copy_file("fixtures/zip/files.zip", cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) - 30);
    archives.push_back(cut);
    const std::vector<std::vector<std::string>> forms = {{}, {"--json"}, {"--csv"}, {"--names=auto"}, {"--names=cp866"}};
    for (const std::string& archive : archives) {
        for (const auto& form : forms) {
            std::vector<std::string> argv = {vmlist()};
            argv.insert(argv.end(), form.begin(), form.end());
            argv.push_back(archive);
            std::string one = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=1"}));
            for (const char* block : {"VMLIST_BLOCK=1", "VMLIST_BLOCK=2", "VMLIST_BLOCK=3"}) {
                std::string blocks = outcome(run_process(argv, "", {"TZ=UTC", "VMLIST_THREADS=3", block}));
                EXPECT_EQ(blocks, one) << archive << " " << (form.empty() ? "" : form[0]) << " " << block;
            }
        }
    }
}

TEST(VmlistBlocks, AReaderThatStopsReadingEndsTheListing) {
    // The threads that decode the blocks wait for the writer: a pipe closed
    // after the first line must end the listing, not leave it waiting.
    std::string line = "VMLIST_THREADS=4 VMLIST_BLOCK=1 '" + vmlist() + "' fixtures/zip/many.zip | head -1";
    ProcessResult r = run_process({"/bin/sh", "-c", line}, "", {"TZ=UTC", "PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, 5), "zip: ");
}
