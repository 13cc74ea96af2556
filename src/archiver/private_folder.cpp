#include "archiver/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "archiver/file_calls.h"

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
void list_below(int fd, const std::string& prefix,
                const std::function<void(const std::string&, const std::string&, Listed)>& seen) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        seen(prefix, std::string(), Listed::Unreadable);
        return;
    }
    errno = 0;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_REG) {
            seen(prefix, name, Listed::File);
        } else if (type == DT_DIR) {
            seen(prefix, name, Listed::Folder);
            int below = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (below < 0) seen(prefix + name + "/", std::string(), Listed::Unreadable);
            else list_below(below, prefix + name + "/", seen);
        } else {
            seen(prefix, name, type == DT_UNKNOWN ? Listed::Unknown : Listed::Other);
        }
        errno = 0;
    }
    if (errno != 0) seen(prefix, std::string(), Listed::Unreadable);
    closedir(dir);
}

// Where a file's path lies in the text of its listing, and what a look at it
// found.
struct Place {
    size_t at, size, folder;
    struct stat look;
    bool file;
};

// Looks at each place's file from the folder open as `top`: on a few
// threads when there are thousands, as each look is a system call.
void look_at(int top, const std::string& paths, std::vector<Place>& places) {
    auto look = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            Place& p = places[i];
            p.file = fstatat(top, paths.c_str() + p.at, &p.look, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(p.look.st_mode);
        }
    };
    constexpr size_t per_thread = 1000;
    size_t threads = std::min<size_t>({4, places.size() / per_thread, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    size_t slice = places.size() / std::max<size_t>(threads, 1), done = 0;
    for (size_t t = 1; t < threads; ++t, done += slice) {
        try {
            helpers.emplace_back(look, done, done + slice);
        } catch (const std::system_error&) {
            look(done, done + slice);  // no thread to be had: looked at here
        }
    }
    look(done, places.size());
    for (std::thread& helper : helpers) helper.join();
}
}  // namespace

void list_folder_tree(int fd,
                      const std::function<void(const std::string& folder, const std::string& name, Listed kind)>& seen) {
    list_below(fd, std::string(), seen);
}

ArrivedFiles::ArrivedFiles(const std::string& folder) : folder(folder), tree(1) {
    int top = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int fd = top < 0 ? -1 : dup(top);
    if (fd < 0) {
        if (top >= 0) close(top);
        listed = false;
        tree[0].odd = true;
        return;
    }
    std::vector<Place> places;
    std::unordered_map<std::string, size_t> by_prefix{{"", 0}};  // each folder's path with its slash
    std::string last_prefix;
    size_t last = 0;
    // Links and other things are no files; a folder or a thing of unknown
    // kind that the listing passed over is looked at on the disk instead.
    list_folder_tree(fd, [&](const std::string& in, const std::string& name, Listed kind) {
        if (in != last_prefix) last = by_prefix[in], last_prefix = in;
        if (kind == Listed::File) {
            places.push_back({paths.size(), in.size() + name.size(), last, {}, false});
            paths += in;
            paths += name;
            paths += '\0';
        } else if (kind == Listed::Folder) {
            Folder inner;
            inner.path = in + name;
            tree.push_back(std::move(inner));
            tree[last].inside.push_back(tree.size() - 1);
            by_prefix[in + name + "/"] = tree.size() - 1;
        } else {
            tree[last].odd = true;
            if (kind == Listed::Unknown || kind == Listed::Unreadable) listed = false;
        }
    });
    look_at(top, paths, places);
    close(top);
    files.reserve(places.size());
    for (const Place& place : places) {
        // One that is no longer a file is something else in its folder.
        if (!place.file) {
            tree[place.folder].odd = true;
            listed = false;
            continue;
        }
        ++tree[place.folder].files;
        files.emplace(std::string_view(paths).substr(place.at, place.size), File{place.look.st_size, place.look.st_mode});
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
