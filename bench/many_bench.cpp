// Unpack and Delete of many entries as vm runs them, without the screen:
//
//   many_bench unpack DEFINITIONS ARCHIVE COUNT   unpacks the first COUNT file
//       entries, with their paths, into the current directory
//   many_bench delete DEFINITIONS ARCHIVE COUNT   deletes COUNT file entries
//       spread evenly over the archive, on one copy, checked
//   many_bench names ARCHIVE COUNT                prints the names `delete`
//       takes, one a line (for the archiver's own command to compare with)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"

namespace {
struct FileEntry {
    std::string name;
    int64_t ordinal;
};

std::vector<FileEntry> file_entries(const char* archive) {
    ArcBrowser a(archive);
    std::vector<FileEntry> files;
    std::string line;
    for (int64_t i = 0; a.valid() && a.next(line); ++i) {
        std::string name = a.item_name.c_str();
        if (!name.empty() && name.back() != '/') files.push_back({name, i});
    }
    return files;
}

std::vector<FileEntry> spread(const std::vector<FileEntry>& files, size_t count) {
    std::vector<FileEntry> picked;
    for (size_t i = 0; i < count && i < files.size(); ++i) picked.push_back(files[i * files.size() / count]);
    return picked;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "names") == 0) {
        for (const FileEntry& e : spread(file_entries(argv[2]), std::strtoul(argv[3], nullptr, 10)))
            std::printf("%s\n", e.name.c_str());
        return 0;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: many_bench unpack|delete DEFINITIONS ARCHIVE COUNT | names ARCHIVE COUNT\n");
        return 2;
    }
    std::string what = argv[1];
    size_t count = std::strtoul(argv[4], nullptr, 10);
    ArcManager::load_commands(argv[2]);
    // vm takes the archive by its whole path, as the archiver runs elsewhere.
    char* whole = realpath(argv[3], nullptr);
    if (!whole) return 2;
    std::vector<FileEntry> files = file_entries(whole);
    ArcManager m(whole);
    std::free(whole);
    // The archivers' output is not what is measured.
    std::freopen("/dev/null", "w", stdout);
    if (what == "unpack") {
        std::vector<std::string> names;
        for (size_t i = 0; i < count && i < files.size(); ++i) names.push_back(files[i].name);
        UnpackPlan plan;
        if (!m.extract_for_unpack(names, "", true, ".", plan)) {
            std::fprintf(stderr, "%s\n", m.trouble.c_str());
            return 1;
        }
        UnpackResult r = move_unpacked(plan, OnExisting::Replace, m.arc_name.c_str());
        std::fprintf(stderr, "%lld landed\n", static_cast<long long>(r.landed));
        return r.landed == static_cast<int64_t>(names.size()) ? 0 : 1;
    }
    if (what == "delete") {
        std::vector<DeleteTarget> targets;
        for (const FileEntry& e : spread(files, count)) targets.push_back({e.name, e.ordinal});
        int deleted = m.delete_entries(targets);
        if (!deleted) std::fprintf(stderr, "%s\n", m.trouble.c_str());
        return deleted ? 0 : 1;
    }
    return 2;
}
