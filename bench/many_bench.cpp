// Unpack and Delete of many entries as vm runs them, without the screen:
//
//   many_bench unpack DEFINITIONS ARCHIVE COUNT   unpacks the first COUNT file
//       entries, with their paths, into the current directory
//   many_bench delete DEFINITIONS ARCHIVE COUNT   deletes COUNT file entries
//       spread evenly over the archive, on one copy, checked
//   many_bench names ARCHIVE COUNT                prints the names `delete`
//       takes, one a line (for the archiver's own command to compare with)
//   many_bench add DEFINITIONS ARCHIVE NAMES      adds the files NAMES names
//       (typed as at the Add prompt) from the current directory
//   many_bench add-parts DEFINITIONS ARCHIVE NAMES   the same in its parts,
//       each timed on its own: the copy, the staging, the archiver, the check
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archiver/add_check.h"
#include "archiver/arc_manager.h"
#include "archiver/copy_file.h"
#include "archiver/private_folder.h"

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
double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The steps of an Add one by one, as add_entries takes them.
int add_parts(ArcManager& m, const AddPlan& plan) {
    std::string archive = m.arc_name.c_str();
    std::string folder = make_private_folder(folder_of(archive));
    std::string copy = folder + "/archive.zip", staging = folder + "/files";
    auto t = std::chrono::steady_clock::now();
    struct stat copied {};
    copy_bytes(archive, copy, {}, copied);
    double copy_ms = ms_since(t);
    t = std::chrono::steady_clock::now();
    mkdir(staging.c_str(), 0700);
    std::string names;
    AddedEntries added;
    for (const AddItem& item : plan.items) {
        std::string to = staging + "/" + item.staged;
        for (size_t at = item.staged.find('/'); at != std::string::npos; at = item.staged.find('/', at + 1))
            mkdir((staging + "/" + item.staged.substr(0, at)).c_str(), 0700);
        link(item.source.c_str(), to.c_str());
        names += " '" + item.staged + "'";
        added[item.stored] = item.size;
    }
    double stage_ms = ms_since(t);
    t = std::chrono::steady_clock::now();
    int status = std::system(("cd " + staging + " && zip -q -nw -y " + copy + " --" + names).c_str());
    double run_ms = ms_since(t);
    t = std::chrono::steady_clock::now();
    std::string said = check_after_add(archive, copy, added, {});
    double check_ms = ms_since(t);
    t = std::chrono::steady_clock::now();
    int fd = open(copy.c_str(), O_RDONLY);
    fsync(fd);
    close(fd);
    double flush_ms = ms_since(t);
    remove_private_folder(folder);
    std::fprintf(stderr, "copy %.0f ms, staging %.0f ms, zip %.0f ms, check %.0f ms, flush %.0f ms%s%s\n", copy_ms,
                 stage_ms, run_ms, check_ms, flush_ms, said.empty() ? "" : ": ", said.c_str());
    return status == 0 && said.empty() ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "names") == 0) {
        for (const FileEntry& e : spread(file_entries(argv[2]), std::strtoul(argv[3], nullptr, 10)))
            std::printf("%s\n", e.name.c_str());
        return 0;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: many_bench unpack|delete DEFINITIONS ARCHIVE COUNT | add|add-parts DEFINITIONS ARCHIVE "
                             "NAMES | names ARCHIVE COUNT\n");
        return 2;
    }
    std::string what = argv[1];
    size_t count = what.rfind("add", 0) == 0 ? 0 : std::strtoul(argv[4], nullptr, 10);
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
    if (what == "add" || what == "add-parts") {
        AddPlan plan;
        auto t = std::chrono::steady_clock::now();
        if (!m.plan_add(argv[4], "", plan)) {
            std::fprintf(stderr, "%s\n", m.trouble.c_str());
            return 1;
        }
        double plan_ms = ms_since(t);
        t = std::chrono::steady_clock::now();
        m.count_existing(plan);
        double existing_ms = ms_since(t);
        if (what == "add") {
            t = std::chrono::steady_clock::now();
            int added = m.add_entries(plan, true);
            if (std::getenv("VM_BENCH_STEPS"))
                std::fprintf(stderr, "plan %.0f ms, existing %.0f ms, add %.0f ms\n", plan_ms, existing_ms, ms_since(t));
            if (!added) std::fprintf(stderr, "%s\n", m.trouble.c_str());
            return added ? 0 : 1;
        }
        return add_parts(m, plan);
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
