#include "archiver/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "archiver/file_calls.h"
#include "text/signals_held.h"

std::string private_folder_mark_text(long pid) { return "vm " + std::to_string(pid) + "\n"; }

std::string private_folder_record_text(long pid, const std::string& name) {
    return "vm " + std::to_string(pid) + " " + name + "\n";
}

std::string private_folder_records() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string base = cache && cache[0] == '/' ? cache : home_directory();
    if (base.empty()) return std::string();
    return base + (cache && cache[0] == '/' ? "" : "/.cache") + "/vm/private-folders";
}

std::string private_folder_record(dev_t device, ino_t inode) {
    std::string records = private_folder_records();
    if (records.empty()) return records;
    return records + "/" + std::to_string(static_cast<unsigned long long>(device)) + "-" +
           std::to_string(static_cast<unsigned long long>(inode));
}

long private_folder_pid(const std::string& name) {
    size_t prefix = sizeof private_folder_prefix - 1;
    if (name.compare(0, prefix, private_folder_prefix) != 0) return 0;
    size_t dash = name.find('-', prefix);
    if (dash == std::string::npos || dash == prefix || dash - prefix > 9 || name.size() != dash + 7) return 0;
    long pid = 0;
    for (size_t i = prefix; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

namespace {
// Writes the record of the outer folder just made; a folder without one is
// only never removed by a later vm.
void record_private_folder(const std::string& outer) {
    struct stat st {};
    std::string record = lstat(outer.c_str(), &st) == 0 ? private_folder_record(st.st_dev, st.st_ino) : "";
    if (record.empty()) return;
    for (size_t slash = record.find('/', 1); slash != std::string::npos; slash = record.find('/', slash + 1))
        mkdir(record.substr(0, slash).c_str(), 0700);
    // A record left by a folder of that inode that is gone is replaced.
    int fd = open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string text = private_folder_record_text(static_cast<long>(getpid()), base_name(outer));
    write_all(fd, text.data(), text.size());
    close(fd);
}

void forget_private_folder(const std::string& outer) {
    struct stat st {};
    std::string record = lstat(outer.c_str(), &st) == 0 ? private_folder_record(st.st_dev, st.st_ino) : "";
    if (!record.empty()) unlink(record.c_str());
}
}  // namespace

std::string make_private_folder(const std::string& parent) {
    std::string outer = parent + (!parent.empty() && parent.back() == '/' ? "" : "/") + private_folder_prefix +
                        std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    if (!mkdtemp(outer.data())) return std::string();
    record_private_folder(outer);
    std::string work = outer + "/" + private_folder_work;
    std::string mark = private_folder_mark_text(static_cast<long>(getpid()));
    int fd = open((outer + "/" + private_folder_mark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool made = fd >= 0 && write_all(fd, mark.data(), mark.size());
    int saved = errno;
    if (fd >= 0 && close(fd) != 0 && made) made = false, saved = errno;
    if (made && mkdir(work.c_str(), 0700) != 0) made = false, saved = errno;
    if (!made) {
        forget_private_folder(outer);
        remove_tree(outer);
        errno = saved;
        return std::string();
    }
    return work;
}

void remove_private_folder(const std::string& folder) {
    if (folder.empty()) return;
    std::string outer = folder_of(folder);
    // Only the shape make_private_folder gave: a slip can never remove more.
    if (base_name(folder) == private_folder_work && base_name(outer).rfind(private_folder_prefix, 0) == 0) {
        forget_private_folder(outer);
        remove_tree(outer);
    } else
        remove_tree(folder);
}

void remove_tree(const std::string& path) {
    // A folder the archiver made read-only (unzip restores stored modes)
    // is opened up first, or what it holds could not be removed.
    nftw(path.c_str(),
         [](const char* p, const struct stat* st, int type, struct FTW*) {
             if (type == FTW_D || type == FTW_DNR) chmod(p, (st->st_mode & 07777) | S_IRWXU);
             return 0;
         },
         16, FTW_PHYS);
    nftw(path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
}

std::string base_name(const std::string& name, CodePage page) {
    size_t slash = last_separator(name, page);
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool stays_below(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

bool plain_path(const std::string& path) {
    if (path.empty()) return false;
    for (size_t start = 0;;) {
        size_t end = std::min(path.find('/', start), path.size());
        size_t length = end - start;
        if (length == 0 || (length == 1 && path[start] == '.') || (length == 2 && path.compare(start, 2, "..") == 0))
            return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

namespace {
// A regular file reached without passing through a link: a link the archiver
// made could otherwise point anywhere.
bool plain_file_below(const std::string& folder, const std::string& relative) {
    if (!stays_below(relative)) return false;
    std::string path = folder;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            path += "/" + part;
            struct stat st {};
            if (lstat(path.c_str(), &st) != 0) return false;
            if (end == std::string::npos) return S_ISREG(st.st_mode);
            if (!S_ISDIR(st.st_mode)) return false;
        } else if (end == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
}
}  // namespace

namespace {
// One folder of the private tree as a reader of it found it.
struct FolderRead {
    std::string path;  // below the top, without a final slash
    int fd = -1;       // open until it is read
    std::vector<size_t> inside;
    std::vector<std::pair<std::string, ArrivedFiles::File>> files;
    bool odd = false;       // something else is in it, or it could not be read
    bool unknown = false;   // something of a kind not told, or not read to its end
};

// The folders of the tree, read by a few threads at once: each takes a
// folder from the queue, reads it, looks at each file in it (one name to
// look up, from the folder itself) and queues the folders in it.  A deque,
// so that a folder being read stays where it is while others are added.
class TreeReader {
public:
    TreeReader(int top, size_t threads) {
        folders.emplace_back().fd = top;
        queue.push_back(0);
        std::vector<std::thread> helpers;
        {
            SignalsHeld held;
            for (size_t t = 1; t < threads; ++t) {
                try {
                    helpers.emplace_back([this] { work(); });
                } catch (const std::system_error&) {
                    break;  // no thread to be had: fewer read
                }
            }
        }
        work();
        for (std::thread& helper : helpers) helper.join();
    }
    std::deque<FolderRead> folders;  // a folder before those in it

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<size_t> queue;
    size_t reading = 0;

    void work() {
        for (;;) {
            FolderRead* folder;
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [&] { return !queue.empty() || reading == 0; });
                if (queue.empty()) return;  // nothing queued, and nothing being read can queue more
                folder = &folders[queue.back()];
                queue.pop_back();
                ++reading;
            }
            read(*folder);
            std::lock_guard<std::mutex> held(lock);
            --reading;
            changed.notify_all();
        }
    }

    // A folder in `folder` named `name`, open as `fd` (-1: it could not be
    // opened): queued to be read while the queue is short, else given back
    // to be read at once, so that only a few folders are open at a time.
    FolderRead* add_folder(FolderRead& folder, const std::string& name, int fd) {
        std::lock_guard<std::mutex> held(lock);
        FolderRead& inner = folders.emplace_back();
        inner.path = folder.path.empty() ? name : folder.path + "/" + name;
        inner.fd = fd;
        inner.odd = inner.unknown = fd < 0;
        folder.inside.push_back(folders.size() - 1);
        if (fd < 0) return nullptr;
        if (queue.size() >= 8) return &inner;
        queue.push_back(folders.size() - 1);
        changed.notify_one();
        return nullptr;
    }

    void read(FolderRead& folder) {
        DIR* dir = fdopendir(folder.fd);
        if (!dir) {
            close(folder.fd);
            folder.odd = folder.unknown = true;
            return;
        }
        errno = 0;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = e->d_type;
            struct stat st {};
            if (type == DT_REG || type == DT_UNKNOWN) {
                // Its kind as the look tells it; no look, no kind.
                if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) type = DT_UNKNOWN;
                else type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            if (type == DT_REG) {
                folder.files.push_back({std::move(name), {st.st_size, st.st_mode}});
            } else if (type == DT_DIR) {
                int fd = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (FolderRead* now = add_folder(folder, name, fd)) read(*now);
            } else {
                folder.odd = true;
                folder.unknown = folder.unknown || type == DT_UNKNOWN;
            }
            errno = 0;
        }
        if (errno != 0) folder.odd = folder.unknown = true;
        closedir(dir);
    }
};
}  // namespace

ArrivedFiles::ArrivedFiles(const std::string& folder, size_t threads) : folder(folder) {
    int top = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) {
        listed = false;
        tree.emplace_back().odd = true;
        return;
    }
    TreeReader reader(top, std::max<size_t>(1, threads));
    // Where each file's path lies in `paths`, viewed once all are in.
    std::vector<std::pair<size_t, File>> places;
    for (FolderRead& read : reader.folders) {
        for (const auto& [name, file] : read.files) {
            places.push_back({paths.size(), file});
            paths += read.path;
            paths += read.path.empty() ? "" : "/";
            paths += name;
        }
        listed = listed && !read.unknown;
        tree.push_back({std::move(read.path), std::move(read.inside), static_cast<int64_t>(read.files.size()), read.odd});
    }
    files.reserve(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
        size_t end = i + 1 < places.size() ? places[i + 1].first : paths.size();
        files.emplace(std::string_view(paths).substr(places[i].first, end - places[i].first), places[i].second);
    }
}

const ArrivedFiles::File* ArrivedFiles::file(std::string_view relative) const {
    auto known = files.find(relative);
    return known == files.end() ? nullptr : &known->second;
}

bool ArrivedFiles::has(const std::string& relative) const {
    if (!listed) return plain_file_below(folder, relative);
    if (plain_path(relative)) return files.count(relative) > 0;
    if (!stays_below(relative)) return false;
    // Empty and "." components name the folder they stand in.
    std::string path;
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) return part != "." && files.count(path + part) > 0;
        if (!part.empty() && part != ".") path += part + "/";
        start = end + 1;
    }
}

std::string found_below(const std::string& folder, const std::string& name, bool by_base_name, CodePage page,
                        const std::string& handed, const ArrivedFiles* arrived) {
    auto plain_file_below = [&](const std::string& f, const std::string& relative) {
        return arrived ? arrived->has(relative) : ::plain_file_below(f, relative);
    };
    std::string with_slashes = name;
    backslashes_to_slashes(with_slashes, 0, page);
    // An absolute name arrives as the archivers store it, without its
    // leading slashes.
    std::string relative = with_slashes.substr(std::min(with_slashes.find_first_not_of('/'), with_slashes.size()));
    for (const std::string* candidate : std::initializer_list<const std::string*>{&name, &with_slashes, &relative})
        if (plain_file_below(folder, *candidate)) return *candidate;
    if (by_base_name && plain_file_below(folder, base_name(name, page))) return base_name(name, page);
    if (handed.empty() || handed == name) return std::string();
    if (plain_file_below(folder, handed)) return handed;
    std::string handed_base = base_name(handed, CodePage::Utf8);
    if (by_base_name && plain_file_below(folder, handed_base)) return handed_base;
    return std::string();
}

std::string find_extracted(const std::string& folder, const std::string& name, CodePage page,
                           const std::string& handed) {
    std::string found = found_below(folder, name, true, page, handed);
    return found.empty() ? found : folder + "/" + found;
}
