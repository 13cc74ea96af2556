// The folders of an unpack.  A folder of the private tree that holds nothing
// but the files asked for, all bound for one folder that is missing at the
// destination, lands with one rename instead of one a file: the rename
// itself refuses when something of that name stands there by then.
#include "archiver/unpack_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "archiver/private_folder.h"

int open_folder_below(int at, const std::string& relative) {
    int fd = dup(at);
    size_t start = 0;
    while (fd >= 0 && start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            close(fd);
            return -1;
        }
        mkdirat(fd, part.c_str(), 0777);
        int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

bool names_private_folder(const std::string& target) {
    for (size_t start = 0; start < target.size();) {
        size_t end = std::min(target.find('/', start), target.size());
        bool may_be = target.compare(start, sizeof private_folder_prefix - 1, private_folder_prefix) == 0;
        if (may_be && private_folder_pid(target.substr(start, end - start)) > 0) return true;
        start = end + 1;
    }
    return false;
}

mode_t users_mode(mode_t arrived, mode_t umask_bits) { return arrived & 0777 & ~umask_bits; }

namespace {
// One folder of the private tree as its listing shows it.
struct Folder {
    std::string path;            // below the private folder; empty for its top
    std::string name;            // the last part of the path
    std::vector<size_t> inside;  // the folders in it
    int64_t files = 0;           // the regular files in it
    bool odd = false;            // something else is in it, or it could not be read
    // Worked out from the items:
    std::string to;                 // the folder it lands as, below the destination
    bool bound = false;             // `to` is known
    bool whole = false;             // it may land with one rename
    bool empty = true;              // no file at any depth
    int64_t items = 0;              // items' files at any depth
    std::vector<size_t> own_items;  // the items whose files are in it
};

// The private tree as the plan's listing of it shows it, a folder before
// those in it.
std::vector<Folder> tree_of(const ArrivedFiles& arrived) {
    std::vector<Folder> tree;
    tree.reserve(arrived.folders().size());
    for (const ArrivedFiles::Folder& listed : arrived.folders()) {
        Folder folder;
        folder.path = listed.path;
        folder.name = folder.path.substr(folder.path.find_last_of('/') + 1);
        folder.inside = listed.inside;
        folder.files = listed.files;
        folder.odd = listed.odd;
        tree.push_back(std::move(folder));
    }
    return tree;
}

std::pair<std::string_view, std::string_view> split_last(std::string_view path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {std::string_view(), path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

class WholeFolders {
public:
    WholeFolders(const UnpackPlan& plan, int top, mode_t umask_bits, UnpackResult& result)
        : plan(plan), top(top), umask_bits(umask_bits), result(result), moved(plan.items.size(), false) {}

    std::vector<bool> run() {
        // What the private folder holds was listed when the plan was made;
        // nothing else writes in it.
        std::unique_ptr<ArrivedFiles> own;
        const ArrivedFiles* arrived = plan.arrived.get();
        if (!arrived) arrived = (own = std::make_unique<ArrivedFiles>(plan.folder)).get();
        tree = tree_of(*arrived);
        bind_items();
        for (const std::string& folder : plan.folders) {
            std::string path = folder.substr(0, folder.find_last_not_of('/') + 1);
            if (plain_path(path) && !names_private_folder(path)) asked_folders.insert(path);
        }
        // Each folder comes after the one it is in: the last ones first.
        for (size_t at = tree.size(); at-- > 1;) judge(tree[at]);
        for (size_t at : tree[0].inside) land(at);
        return moved;
    }

private:
    const UnpackPlan& plan;
    int top;
    mode_t umask_bits;
    UnpackResult& result;
    std::vector<bool> moved;
    std::vector<Folder> tree;
    // Looked up thousands of times: views of the tree's and the items' paths.
    std::unordered_map<std::string_view, size_t> by_path;  // the folders of the tree
    // Items landing at each path or below it, of every kind.
    std::unordered_map<std::string_view, int64_t> landing;
    std::unordered_set<std::string> asked_folders;  // stored folders, as made below the destination
    bool renames = true;  // false once the file system cannot rename without replacing

    // Which folder of the tree each item's file is in, and where it goes.
    void bind_items() {
        for (size_t at = 0; at < tree.size(); ++at) by_path[tree[at].path] = at;
        std::unordered_set<std::string_view> found;
        std::unordered_set<size_t> mixed;
        found.reserve(plan.items.size());
        landing.reserve(plan.items.size() + tree.size());
        std::string prefix = plan.folder + "/";
        for (size_t i = 0; i < plan.items.size(); ++i) {
            const UnpackItem& item = plan.items[i];
            std::string_view target = item.target, path = item.found;
            for (size_t slash = target.find('/'); slash != std::string_view::npos; slash = target.find('/', slash + 1))
                ++landing[target.substr(0, slash)];
            ++landing[target];
            if (path.compare(0, prefix.size(), prefix) != 0) continue;
            std::string_view relative = path.substr(prefix.size());
            auto [from, file] = split_last(relative);
            auto [to, landed_as] = split_last(target);
            auto folder = by_path.find(from);
            if (folder == by_path.end()) continue;
            Folder& f = tree[folder->second];
            // A file two items name, or one that lands under another name
            // or in no plain folder, keeps its folder where it is.
            if (!found.insert(relative).second || file != landed_as || !plain_path(item.target) ||
                item.there != UnpackItem::There::Nothing || !S_ISREG(item.mode) || names_private_folder(item.target)) {
                mixed.insert(folder->second);
                continue;
            }
            if (f.bound && f.to != to) mixed.insert(folder->second);
            f.to = to;
            f.bound = true;
            f.own_items.push_back(i);
        }
        for (size_t at : mixed) tree[at].odd = true;
    }

    // Whether the folder lands whole: every file in it an item's, each
    // folder in it landing whole as the same name inside it.
    void judge(Folder& f) {
        if (f.odd || static_cast<int64_t>(f.own_items.size()) != f.files) return;
        f.items = f.files;
        f.empty = f.files == 0;
        for (size_t at : f.inside) {
            const Folder& in = tree[at];
            if (!in.whole) return;
            if (in.empty) continue;
            auto [to, name] = split_last(in.to);
            if (name != in.name || (f.bound && f.to != to)) return;
            f.to = to;
            f.bound = true;
            f.items += in.items;
            f.empty = false;
        }
        if (f.empty) {
            f.whole = true;  // taken with the folder it is in when it was asked for
            return;
        }
        auto there = landing.find(f.to);
        if (f.to.empty() || there == landing.end() || there->second != f.items) return;
        for (size_t at : f.inside)
            if (tree[at].empty && !all_asked(tree[at], f.to + "/" + tree[at].name)) return;
        f.whole = true;
    }

    // An empty folder moves with the one it is in only where each folder of
    // it is a stored folder asked for.
    bool all_asked(const Folder& f, const std::string& to) {
        if (!asked_folders.count(to)) return false;
        for (size_t at : f.inside)
            if (!all_asked(tree[at], to + "/" + tree[at].name)) return false;
        return true;
    }

    void land(size_t at) {
        if (tree[at].whole && !tree[at].empty && move_whole(tree[at])) return;
        for (size_t in : tree[at].inside) land(in);
    }

    // The folders at any depth of `f`, itself first.
    void gather(const Folder& f, std::vector<const Folder*>& out) {
        out.push_back(&f);
        for (size_t at : f.inside) gather(tree[at], out);
    }

    bool move_whole(const Folder& f) {
        if (!renames) return false;
        auto [parent_view, name_view] = split_last(f.to);
        std::string parent(parent_view), name(name_view);
        int into = open_folder_below(top, parent);
        if (into < 0) return false;
        struct stat st {};
        // A folder made there would take the setgid bit of the one it is in.
        mode_t folder_mode = 0777 & ~umask_bits;
        if (fstat(into, &st) == 0) folder_mode |= st.st_mode & S_ISGID;
        std::vector<const Folder*> folders;
        gather(f, folders);
        bool ready = true;
        for (const Folder* in : folders) {
            ready = ready && chmod((plan.folder + "/" + in->path).c_str(), folder_mode) == 0;
            for (size_t i : in->own_items) {
                const UnpackItem& item = plan.items[i];
                mode_t wanted = users_mode(item.mode, umask_bits);
                ready = ready && ((item.mode & 07777) == wanted || chmod(item.found.c_str(), wanted) == 0);
            }
        }
        bool done = ready && renameat2(AT_FDCWD, (plan.folder + "/" + f.path).c_str(), into, name.c_str(), RENAME_NOREPLACE) == 0;
        if (!done && errno == EINVAL) renames = false;
        close(into);
        if (!done) return false;
        for (const Folder* in : folders)
            for (size_t i : in->own_items) {
                moved[i] = true;
                ++result.landed;
                result.bytes += plan.items[i].bytes;
            }
        return true;
    }
};
}  // namespace

std::vector<bool> move_whole_folders(const UnpackPlan& plan, int top, mode_t umask_bits, UnpackResult& result) {
    return WholeFolders(plan, top, umask_bits, result).run();
}
