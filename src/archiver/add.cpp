/*
 * Turns typed names into a plan of files, links and empty folders, then has the archiver add them
 * to a copy of the archive. Adder::plan tidies each path and hands it to AddWalk, which walks
 * folders and appends items to the AddPlan. count_existing must come next: it marks the items
 * whose names the archive holds, and Adder::add relies on those marks. add gives ChangeOnCopy
 * three steps, which stage the items, run the command and check the result. Failures are told in
 * words through manager.trouble, which AddWalk and the helpers write by reference.
 */
#include "archiver/add.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "archiver/add_check.h"
#include "archiver/arc_manager.h"
#include "archiver/change_on_copy.h"
#include "archiver/command_available.h"
#include "archiver/copy_file.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "archiver/stop_signals.h"
#include "archiver/typed_names.h"

namespace {
// The path without "./" parts, repeated or trailing slashes, relative to the
// current directory `here` (an absolute path below it, as "~/x" typed in
// the home gives, is taken from there); empty when it leads out of `here`.
std::string tidy(std::string path, const std::string& here) {
    // The slash ends the prefix, so with `here` as "/home/u" the path "/home/u/a//b/./c/" gives
    // "a/b/c", while "/home/user2/a" keeps its leading "/" and is refused.
    std::string below = here.empty() || here.back() == '/' ? here : here + "/";
    if (!below.empty() && path.compare(0, below.size(), below) == 0) path.erase(0, below.size());
    // `here` itself, typed in full, has no slash to match and ends here too; "." gives an empty
    // result further down.
    if (path.empty() || path[0] == '/') return std::string();
    std::string out;
    size_t start = 0;
    // `<=` lets the empty part after a trailing slash be read; the next start is then size + 1,
    // which ends the loop.
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string part = path.substr(start, end - start);
        // Any ".." refuses the path, even "a/../b", which would stay below: the parts are judged
        // as text, without asking the disk.
        if (part == "..") return std::string();
        if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return out;
}

// True only for something strictly below `root`. The test for the slash keeps "/a/bc" from
// counting as inside "/a/b".
bool inside(const std::string& path, const std::string& root) {
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The reason is errno as it stands at the call, so a call that sets errno in between would change
// the words.
std::string because(const std::string& what) { return what + " (" + std::strerror(errno) + ")"; }

// Makes each folder on the way to `path` below `base`, for the user only;
// `made` holds those made so far.
bool make_folders(const std::string& base, const std::string& path, std::set<std::string>& made) {
    // Only the parts before a slash are made: "a/b/c" makes "a" and "a/b", and leaves "c" to the
    // caller.
    for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string folder = path.substr(0, at);
        if (made.count(folder)) continue;
        if (mkdir((base + "/" + folder).c_str(), 0700) != 0 && errno != EEXIST) return false;
        made.insert(folder);
    }
    return true;
}

// The file at `to` holds the bytes of `from`, with its mode and times: a
// hard link where the system allows one, else a copy.  Two staged names
// never share a file: arj would store the second as a link to the first.
bool stand_in(const std::string& from, const std::string& to, const std::function<bool()>& keep_going,
              std::set<std::pair<dev_t, ino_t>>& staged) {
    struct stat st {};
    if (stat(from.c_str(), &st) != 0) return false;
    // The insert fails for a file already staged under another name, which skips link() and goes
    // on to the copy. A link() that fails, as across file systems, ends in the copy as well.
    if (staged.insert({st.st_dev, st.st_ino}).second && link(from.c_str(), to.c_str()) == 0) return true;
    struct stat copied {};
    if (!copy_bytes(from, to, keep_going, copied)) return false;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // A hard link has the mode and times of its file anyway; a copy is given them here, the times
    // last, after the bytes are written.
    return chmod(to.c_str(), st.st_mode & 0777) == 0 && utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

// An empty folder at `to` with the mode and times of the folder `from`.
bool stand_in_folder(const std::string& from, const std::string& to) {
    // A folder cannot be hard linked, so a new one is made. mkdir fails when something stands at
    // `to` already, and its mode is subject to the umask, hence the chmod.
    struct stat st {};
    if (stat(from.c_str(), &st) != 0 || mkdir(to.c_str(), 0700) != 0) return false;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    return chmod(to.c_str(), st.st_mode & 0777) == 0 && utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}
// Stands each item in the staging folder at its staged name.  False, with
// `trouble`, when one cannot stand there or `keep_going` said no (and
// `cancelled` was set); a signal is told of by the caller.
bool stage(const std::vector<const AddItem*>& items, const std::string& staging,
           const std::function<bool()>& keep_going, const bool& cancelled, std::string& trouble) {
    std::set<std::pair<dev_t, ino_t>> staged;
    std::set<std::string> folders;
    for (const AddItem* item : items) {
        std::string to = staging + "/" + item->staged;
        // The order matters: the user is asked first, then the parent folders are made, then the
        // item is put into them. A link is made from its text alone, so its target need not exist
        // in the staging folder.
        bool stood = keep_going() && make_folders(staging, item->staged, folders) &&
                     (item->folder ? stand_in_folder(item->source, to)
                      : item->link ? symlink(item->target.c_str(), to.c_str()) == 0
                                   : stand_in(item->source, to, keep_going, staged));
        if (!stood) {
            // `cancelled` is a reference that `keep_going` may have set during this very item,
            // also in the midst of a copy, so it is read only after the failure.
            if (cancelled)
                trouble = "cancelled";
            else if (!command_should_end())
                trouble = because(quoted(item->source) + " cannot be put beside the archive");
            return false;
        }
    }
    return true;
}

// The name as the locale writes it, in that code page; nothing, with
// `trouble`, when it cannot be written so.
std::optional<std::string> stored_form(const std::string& local, CodePage page, std::string& trouble) {
    // ASCII is taken to read the same in each page. Other names are converted there and back, and
    // a name that does not return unchanged is refused rather than stored with characters lost.
    if (is_ascii(local)) return local;
    std::string stored = name_from_locale(local, page);
    std::optional<std::string> back = name_in_locale(stored, page);
    if (back && *back == local) return stored;
    trouble = "the name " + quoted(local) + " cannot be written in the archive's code page (" + code_page_name(page) + ")";
    return std::nullopt;
}

// The files and folders named, walked into the plan.
struct AddWalk {
    // Adder::plan fills this as an aggregate, so the order of the fields must match its
    // initializer. `names` holds the stored names planned so far: a file reached twice, as by "a"
    // and "./a", gives one item.
    std::string& trouble;
    int32_t kind;
    AddPlan& plan;
    std::string into;        // stored form, "" or ending in '/'
    std::string into_local;  // the same as the locale writes it
    CodePage page;           // of the names stored
    std::set<std::string> names;
    bool add(const std::string& source, const std::string& root);
    bool add_tree(const std::string& folder, const std::string& root);
    bool add_file(const std::string& source, const struct stat& st, const std::string& root);
    bool add_empty_folder(const std::string& source);
};

// lstat does not follow a link, so a typed link to a folder is handled as a link and not walked.
// `root` bounds where links may lead: for a typed folder it becomes that folder's resolved path,
// for a single file it stays the current directory.
bool AddWalk::add(const std::string& source, const std::string& root) {
    struct stat st {};
    if (lstat(source.c_str(), &st) != 0) {
        trouble = because(quoted(source) + " cannot be found");
        return false;
    }
    if (S_ISDIR(st.st_mode)) return add_tree(source, resolved_path(source));
    return add_file(source, st, root);
}

bool AddWalk::add_tree(const std::string& folder, const std::string& root) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        trouble = because("the folder " + quoted(folder) + " cannot be read");
        return false;
    }
    std::vector<std::string> entries;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) entries.push_back(e->d_name);
    // The names are read in full and the folder closed before going deeper, so a deep tree does
    // not hold a folder open per level.
    closedir(dir);
    if (entries.empty()) return add_empty_folder(folder);
    // readdir gives no fixed order; sorting makes the plan, and so the order of the names on the
    // command line, repeatable.
    std::sort(entries.begin(), entries.end());
    for (const std::string& e : entries) {
        std::string path = folder + "/" + e;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            trouble = because(quoted(path) + " cannot be read");
            return false;
        }
        // `root` is handed down unchanged, so a link deep in the tree may point anywhere within
        // the folder that was typed. Links to folders are not descended into, so they cannot make
        // the walk go round in circles.
        if (!(S_ISDIR(st.st_mode) ? add_tree(path, root) : add_file(path, st, root))) return false;
    }
    return true;
}

// With `into` as "docs/", the source "a/b.txt" is stored as "docs/a/b.txt". The staged name is
// that same path, in the locale's form where the archiver's table entry asks for it.
bool AddWalk::add_file(const std::string& source, const struct stat& st, const std::string& root) {
    AddItem item;
    item.source = source;
    std::optional<std::string> stored = stored_form(source, page, trouble);
    if (!stored) return false;
    item.stored = into + *stored;
    item.staged = NameForms[kind].locale ? into_local + source : item.stored;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> text(static_cast<size_t>(st.st_size) + 1);
        // readlink writes no ending zero byte, so the text is taken by its length `n`. That length
        // is also the size the check expects of the link's entry.
        ssize_t n = readlink(source.c_str(), text.data(), text.size());
        if (n < 0) {
            trouble = because("the link " + quoted(source) + " cannot be read");
            return false;
        }
        if (LinksStored[kind]) {
            item.link = true;
            item.target.assign(text.data(), static_cast<size_t>(n));
            item.size = static_cast<uint64_t>(n);
        } else {
            // The archiver would read the file the link points to: only a
            // file inside what is added.
            std::string points_to = resolved_path(source);
            struct stat target {};
            if (points_to.empty() || !inside(points_to, root) || stat(points_to.c_str(), &target) != 0 ||
                !S_ISREG(target.st_mode)) {
                trouble = "the link " + quoted(source) + " points out of what is added, and the archiver for " +
                                  kind_names[kind] + " would store the file it points to";
                return false;
            }
            // From here on the item is the file pointed to, with its size, under the stored name
            // of the link.
            item.source = points_to;
            item.size = static_cast<uint64_t>(target.st_size);
        }
    } else if (S_ISREG(st.st_mode)) {
        item.size = static_cast<uint64_t>(st.st_size);
    } else {
        trouble = quoted(source) + " is neither a file, a folder nor a link";
        return false;
    }
    if (names.insert(item.stored).second) plan.items.push_back(item);
    return true;
}

// Where the kind stores no folders this is no failure: the folder is counted, and the rest of the
// walk goes on.
bool AddWalk::add_empty_folder(const std::string& source) {
    if (!FoldersStored[kind]) {
        ++plan.folders_left_out;
        return true;
    }
    std::optional<std::string> stored = stored_form(source, page, trouble);
    if (!stored) return false;
    AddItem item;
    item.source = source;
    item.folder = true;
    // The stored name ends in "/" and the staged one does not: "docs/x/" and "docs/x". The size
    // stays 0, which the check then expects of the entry.
    item.stored = into + *stored + "/";
    item.staged = NameForms[kind].locale ? into_local + source : into + *stored;
    if (names.insert(item.stored).second) plan.items.push_back(item);
    return true;
}
}  // namespace

CodePage Adder::code_page(const ArcBrowser& archive) {
    const NameForm& form = NameForms[archive.kind];
    if (form.archiver_reads) return *form.archiver_reads;
    if (archive.names_asked) return *archive.names_asked;
    // The guess from all the names, whether or not the list has been read.
    ArcBrowser walk(archive.arc_name.c_str());
    // The body is empty because walking is the purpose: the guess is complete only after the last
    // name. A reader of its own leaves `archive` where it stands.
    while (walk.valid() && walk.next_entry()) {
    }
    // An archive whose names are all ASCII takes names as the locale writes them.
    return walk.names_guess.any_high() ? walk.names_code_page() : CodePage::Utf8;
}

std::optional<std::string> Adder::stored_form(const std::string& local, CodePage page) {
    // The leading :: is needed, since the member's own name hides the function above.
    return ::stored_form(local, page, manager.trouble);
}

// One name that cannot be added fails the whole plan. `plan` may then be partly filled and is not
// to be used.
bool Adder::plan(const std::string& typed, const std::string& into, AddPlan& plan) {
    std::string& trouble = manager.trouble;
    int32_t kind = manager.kind;
    trouble.clear();
    plan = AddPlan{};
    // `kind` indexes the tables of name forms, links and folders, so it is checked before the walk
    // uses it.
    if (kind < 0 || kind >= kind_count) {
        trouble = "the file is no archive vm knows";
        return false;
    }
    std::optional<std::vector<TypedWord>> words = typed_words(typed, trouble);
    if (!words) return false;
    std::optional<std::vector<std::string>> paths = typed_paths(*words, trouble);
    if (!paths) return false;
    CodePage page = code_page(manager);
    std::optional<std::string> into_local = name_in_locale(into, page);
    if (!into_local) {
        trouble = "the folder " + quoted(into) + " cannot be written in the locale's code page";
        return false;
    }
    AddWalk walk{trouble, kind, plan, into, *into_local, page, {}};
    std::string here = current_directory();
    for (const std::string& path : *paths) {
        std::string source = tidy(path, here);
        if (source.empty()) {
            trouble = quoted(path) + " is not below the current directory: only names below it are added";
            return false;
        }
        if (!walk.add(source, here)) return false;
    }
    // Reached, for one, when only empty folders were named and the kind stores none.
    if (plan.items.empty()) {
        trouble = "nothing to add: no file was named";
        if (plan.folders_left_out > 0)
            trouble += std::string(" (the archiver for ") + kind_names[kind] + " stores no folders, and an empty one holds no file)";
        return false;
    }
    return true;
}

// Run this between plan and add. Without the marks a name the archive holds would not count as
// replaced, and the check would refuse the result as having lost an entry. With "a.txt" and "x/"
// both in plan and archive, "x/" is dropped, "a.txt" is marked and 1 is returned.
int64_t Adder::count_existing(AddPlan& plan) const {
    std::set<std::string> names;
    for (const AddItem& item : plan.items) names.insert(item.stored);
    std::set<std::string> found;
    ArcBrowser walk(resolved_path(manager.arc_name.c_str()).c_str());
    std::string line;
    while (walk.valid() && walk.next(line))
        if (names.count(walk.item_name.c_str())) found.insert(walk.item_name.c_str());
    // A folder that is there already has nothing to replace.
    std::erase_if(plan.items, [&](const AddItem& item) { return item.folder && found.count(item.stored); });
    plan.existing = 0;
    for (AddItem& item : plan.items) {
        item.exists = found.count(item.stored) != 0;
        plan.existing += item.exists ? 1 : 0;
    }
    return plan.existing;
}

int Adder::add(const AddPlan& plan, bool replace, const Progress& progress) {
    std::string& trouble = manager.trouble;
    bool& cancelled = manager.cancelled;
    trouble.clear();
    cancelled = false;
    std::vector<const AddItem*> items;
    AddedEntries added;
    std::set<std::string> replaced;
    std::vector<std::string> names;
    for (const AddItem& item : plan.items) {
        if (item.exists && !replace) continue;
        // These point into `plan.items`, so the plan must stay unchanged until change.make
        // returns.
        items.push_back(&item);
        added[item.stored] = item.size;
        if (item.exists) replaced.insert(item.stored);
        names.push_back(item.staged);
    }
    if (items.empty()) {
        trouble = "nothing was added: every name is in the archive already";
        return 0;
    }
    // Closed while the archive may be replaced; it is opened again below, whether or not the add
    // went well.
    manager.in.close();
    ChangeOnCopy change;
    change.what = "add";
    change.all = static_cast<int64_t>(items.size());
    change.first = items.front()->stored;
    change.prepare = [&](const std::string& folder) {
        std::string staging = folder + "/files";
        if (mkdir(staging.c_str(), 0700) != 0) {
            trouble = because(std::string("no staging folder can be made beside the archive"));
            return std::string();
        }
        // Without a progress only a signal stops the staging. A "no" from the progress sets
        // `cancelled`, by which stage tells the two apart.
        auto keep_going = [&] {
            if (!progress || progress(0, change.all, change.first)) return !command_should_end();
            cancelled = true;
            return false;
        };
        // An empty string stands for failure; `trouble` holds the reason, except after a signal.
        return stage(items, staging, keep_going, cancelled, trouble) ? staging : std::string();
    };
    // The last argument, true, passes the staged names on as they are: they already have the form
    // the archiver takes and must be neither converted nor escaped again.
    change.run = [&](const std::string& copy) { manager.run_command_over(kw_add, copy.c_str(), names, progress, true); };
    change.check = [&](const std::string& archive, const std::string& copy, const std::function<bool()>& keep_going) {
        return check_after_add(archive, copy, added, replaced, keep_going);
    };
    // A missing command stops here, before any copying, with its reason in `trouble`.
    bool done = command_available(manager.kind, kw_add, trouble) && change.make(manager, progress, trouble, cancelled);
    if (!done) trouble += trouble.empty() ? "nothing was changed" : "; nothing was changed";
    manager.in.open(manager.arc_name.c_str());
    // The kind is read again from the file now at that path, be it the old archive or the new one.
    manager.detect();
    return done ? 1 : 0;
}
