// Unpack: the archiver extracts into a private folder inside the current
// directory, and only the entries' own files come out of it, so that nothing
// else the archiver writes (other entries a pattern matched, stored folders,
// links) reaches the user's files.
#include "archiver/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "archiver/arc_manager.h"
#include "archiver/command_available.h"
#include "archiver/current_dir.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/name_pattern.h"
#include "archiver/name_room.h"
#include "archiver/private_folder.h"
#include "archiver/unpack_folders.h"

namespace {
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool is_folder_entry(std::string_view name, CodePage page) {
    return name.empty() || last_separator(name, page) + 1 == name.size();
}

// The last component of a stored name, as base_name gives it.
std::string_view last_name(std::string_view name, CodePage page) {
    size_t slash = last_separator(name, page);
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The stored path below the folder shown: `strip` off its front, backslashes
// read as the archiver read them.
std::string below(std::string path, const std::string& strip) {
    if (!strip.empty() && path.compare(0, strip.size(), strip) == 0) path.erase(0, strip.size());
    return path;
}

// The progress of a run over `part` of `all` names counts all of them, as the
// messages do: the others (folders, names given twice, files already out)
// are done before it starts.
Progress counted_over(const Progress& progress, size_t all, size_t part) {
    if (!progress) return progress;
    int64_t before = static_cast<int64_t>(all - part);
    return [=](int64_t done, int64_t, const std::string& name) {
        return progress(before + done, static_cast<int64_t>(all), name);
    };
}

// The path less its first `count` folders.
std::string without_folders(const std::string& path, std::ptrdiff_t count) {
    size_t at = 0;
    for (; count > 0; --count) {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos) return path;
        at = slash + 1;
    }
    return path.substr(at);
}

// What stands at `target` below `destination` now, and why it cannot be
// replaced when it cannot.  `missing_folder`, when given, is set to the
// target's first folder (as the front of `target`, with its slash) that is
// not there.
UnpackItem::There what_is_there(const std::string& destination, const std::string& target,
                                const std::string& archive, std::string& why, std::string* missing_folder = nullptr) {
    std::string path = destination;
    size_t start = 0;
    for (;;) {
        size_t end = target.find('/', start);
        std::string part = target.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        path += "/" + part;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            if (missing_folder && end != std::string::npos) *missing_folder = target.substr(0, end + 1);
            return UnpackItem::There::Nothing;
        }
        if (end != std::string::npos) {
            if (S_ISDIR(st.st_mode)) continue;
            why = "a file or link of its folder's name is here";
            return UnpackItem::There::Blocked;
        }
        if (S_ISDIR(st.st_mode)) why = "a folder of that name is here";
        else if (S_ISLNK(st.st_mode)) why = "a link of that name is here";
        else if (!S_ISREG(st.st_mode)) why = "something that is no file has that name here";
        else if (same_file(path, archive)) why = "that is the archive itself";
        else return UnpackItem::There::File;
        return UnpackItem::There::Blocked;
    }
}

// The threads that read what arrived: one for each thousand files asked
// for, up to four, as the look at each file is a system call.
size_t readers_for(size_t files) {
    return std::clamp<size_t>(files / 1000, 1, std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
}

constexpr char private_folder_name[] = "a name of the form of vm's private folders is never unpacked";

// The process's umask, which only setting it tells.
mode_t user_umask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The archivers restore stored modes, 6777 included, whatever the umask:
// the file takes users_mode, as tar gives it, from the mode it arrived with.
// False when it cannot be set.
bool give_users_mode(const UnpackItem& item, mode_t umask_bits) {
    if (!S_ISREG(item.mode)) return errno = ENOENT, false;
    mode_t wanted = users_mode(item.mode, umask_bits);
    return (item.mode & 07777) == wanted || chmod(item.found.c_str(), wanted) == 0;
}

// Moves the file to `name` in the folder unless something of that name is
// there; false with errno EEXIST when something is.
bool move_unless_there(const std::string& from, int folder, const std::string& name) {
    if (renameat2(AT_FDCWD, from.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system that cannot rename without replacing: look first.
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return errno = EEXIST, false;
    return renameat(AT_FDCWD, from.c_str(), folder, name.c_str()) == 0;
}
}  // namespace

// The words of an extract of many, each already a pattern: one "*" when the
// names are nearly all of the archive's file entries and bytes; else each
// folder all of whose files are asked for as that folder's own pattern
// (matching only below it), and the other names as exact patterns.  False,
// with no words, when neither pays: the names then go as they are.  A
// pattern never covers an entry whose name `room` cannot hold: the archiver
// would fail on it.
bool Unpacker::extract_patterns(const std::vector<const std::string*>& names, const NameRoom& room,
                                std::vector<std::string>& words) {
    words.clear();
    if (names.size() < 100 || !manager.takes_patterns(kw_extract)) return false;
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(names.size());
    for (const std::string* name : names) wanted.insert(*name);
    // Files below each folder: all, and those asked for.
    struct Below {
        int64_t all = 0, wanted = 0;
    };
    std::unordered_map<std::string, Below> folders;
    std::vector<std::pair<std::string, Below*>> at_hand;
    ArcBrowser walk(manager.arc_name.c_str());
    // The names split into folders as the list shows them.
    walk.names_asked = manager.names_code_page();
    uint64_t files = 0, bytes = 0, wanted_files = 0, wanted_bytes = 0;
    bool all_fit = true;
    while (walk.valid() && walk.next_entry()) {
        // The name as the list has it: up to a NUL.
        std::string_view name = walk.stored_name();
        name = name.substr(0, name.find('\0'));
        if (is_folder_entry(name, walk.names_code_page())) continue;
        bool asked = wanted.count(name) > 0;
        if (!asked && all_fit) all_fit = manager.name_too_long(room, std::string(name)).empty();
        ++files;
        bytes += walk.original;
        wanted_files += asked ? 1 : 0;
        wanted_bytes += asked ? walk.original : 0;
        // The entries of a folder mostly come together: the folder at each
        // depth of the last name is kept at hand.
        size_t depth = 0;
        for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1), ++depth) {
            if (depth == at_hand.size()) at_hand.push_back({std::string(), nullptr});
            auto& [folder, below] = at_hand[depth];
            if (!below || folder.size() != slash || name.compare(0, slash, folder) != 0) {
                folder.assign(name.substr(0, slash));
                below = &folders[folder];
            }
            ++below->all;
            below->wanted += asked ? 1 : 0;
        }
    }
    if (all_fit && wanted_files * 10 >= files * 9 && wanted_bytes * 10 >= bytes * 9) {
        words.push_back("*");
        return true;
    }
    std::unordered_set<std::string> asked_for;  // the folders
    std::unordered_map<std::string, std::optional<std::string>> folder_patterns;  // of the whole folders met
    // The names of a folder mostly come together: the whole folder the last
    // one was found in (with its slash) is the next one's too when it is in it,
    // as the folders above it are the same.
    std::string last_whole;
    bool any_folder = false;
    for (const std::string* asked : names) {
        const std::string& name = *asked;
        if (!last_whole.empty() && name.compare(0, last_whole.size(), last_whole) == 0) continue;
        std::optional<std::string> pattern;
        size_t slash = name.find('/');
        for (; slash != std::string::npos && !pattern; slash = pattern ? slash : name.find('/', slash + 1)) {
            std::string folder = name.substr(0, slash);
            auto below = folders.find(folder);
            if (folder.empty() || below == folders.end() || below->second.wanted < below->second.all) continue;
            auto known = folder_patterns.find(folder);
            if (known == folder_patterns.end()) {
                std::optional<std::string> handed = manager.archiver_form(folder);
                known = folder_patterns.emplace(folder, handed ? std::optional(exact_pattern(*handed) + "/*") : std::nullopt).first;
            }
            pattern = known->second;
        }
        if (pattern) {
            any_folder = true;
            last_whole = name.substr(0, slash + 1);
            if (asked_for.insert(*pattern).second) words.push_back(*pattern);
        } else {
            // A name the locale cannot write goes as stored: it is then missing.
            words.push_back(exact_pattern(manager.archiver_form(name).value_or(name)));
        }
    }
    if (!any_folder) words.clear();
    return any_folder;
}

UnpackPlan::UnpackPlan() = default;

UnpackPlan::~UnpackPlan() {
    if (!folder.empty()) remove_private_folder(folder);
}

int64_t UnpackPlan::count(UnpackItem::There there) const {
    int64_t n = 0;
    for (const UnpackItem& item : items) n += item.there == there ? 1 : 0;
    return n;
}

// A hard link comes out only beside the member it names: that member comes
// out too, into the private folder alone, unless it is asked for itself.
std::vector<std::string> Unpacker::with_link_targets(const ArcManager& manager, std::vector<std::string> names,
                                                     std::map<std::string, int>& seen) {
    for (size_t i = 0, n = names.size(); i < n; ++i) {
        std::string target = manager.hard_link_target(names[i]);
        if (!target.empty() && !seen[target]++) names.push_back(target);
    }
    return names;
}

bool Unpacker::extract(const std::vector<std::string>& names, const std::string& strip, bool keep_paths,
                       const std::string& destination, UnpackPlan& plan, const Progress& progress) {
    manager.trouble.clear();
    manager.cancelled = false;
    manager.password_refused = false;
    if (!command_available(manager.kind, kw_extract, manager.trouble)) return false;
    // A destination of its own (Unpack to) gets the private folder inside
    // it, so that the files move within one file system.
    bool elsewhere = !destination.empty() && destination[0] == '/';
    std::string here = elsewhere ? destination : current_directory();
    plan.folder = here.empty() ? std::string() : make_private_folder(here);
    if (plan.folder.empty()) {
        manager.trouble = std::string("no private folder can be made in ") + (elsewhere ? quoted(destination) : "the current directory") +
                  " (" + std::strerror(errno) + ")";
        return false;
    }
    plan.destination = destination == "." || elsewhere ? here : here + "/" + destination;
    // Each name once; a stored folder is made, not extracted.  A name too
    // long for the file system is not asked for: the archiver would fail on
    // it, and some fail the whole run.  The names are looked at where they
    // stand in `names`, not copied.
    std::vector<const std::string*> files, fitting;
    std::unordered_set<std::string_view> seen;
    std::unordered_map<std::string_view, int> base_names;
    std::unordered_map<std::string_view, std::string> too_long;  // and why
    seen.reserve(names.size());
    files.reserve(names.size());
    NameRoom room(plan.folder);
    for (const std::string& name : names) {
        if (!seen.insert(name).second) continue;
        CodePage page = manager.page_of(name);
        if (is_folder_entry(name, page)) {
            if (keep_paths && stays_below(below(name, strip))) plan.folders.push_back(below(name, strip));
            continue;
        }
        files.push_back(&name);
        ++base_names[last_name(name, page)];
        std::string why = manager.name_too_long(room, name);
        if (why.empty()) fitting.push_back(&name);
        else too_long.emplace(name, std::move(why));
    }
    SavedLocation saved;
    save_drive_dir(saved);
    // An archiver matches every entry against every name it is given: for
    // most of the archive one "*" costs less than the names, and a whole
    // folder's pattern less than its files' names; whatever else such a run
    // brings out goes with the folder.  Names it did not bring out are then
    // asked for by name; when it failed, all are, in a fresh folder.
    std::vector<std::string> patterns, rest;
    std::unordered_map<const std::string*, std::string> found_at;  // by the patterns' run
    bool by_patterns = false;
    if (extract_patterns(fitting, room, patterns) && set_drive_dir(plan.folder.c_str())) {
        auto everything = [&](int64_t, int64_t, const std::string&) {
            return progress(0, static_cast<int64_t>(names.size()), "all entries");
        };
        Progress step = !progress ? Progress() : patterns == std::vector<std::string>{"*"} ? Progress(everything) : progress;
        if (manager.run_command_over(kw_extract, manager.arc_name.c_str(), patterns, step, true)) {
            by_patterns = true;
            plan.arrived = std::make_unique<ArrivedFiles>(plan.folder, readers_for(files.size()));
            found_at.reserve(fitting.size());
            for (const std::string* name : fitting) {
                // Mostly at its stored path, where found_below looks first;
                // the form the archiver was handed counts where the name does not.
                CodePage page = manager.page_of(*name);
                std::string found = plan.arrived->has(*name)
                                        ? *name
                                        : found_below(plan.folder, *name, false, page, "", plan.arrived.get());
                if (found.empty())
                    found = found_below(plan.folder, *name, false, page, manager.archiver_form(*name).value_or(""),
                                        plan.arrived.get());
                if (found.empty()) rest.push_back(*name);
                else found_at.emplace(name, std::move(found));
            }
        } else if (!manager.cancelled) {
            manager.trouble.clear();
            restore_drive_dir(saved);
            remove_private_folder(plan.folder);
            plan.folder = make_private_folder(here);
        }
    }
    if (!by_patterns)
        for (const std::string* name : fitting) rest.push_back(*name);
    // Run only inside the private folder: extracting elsewhere would
    // overwrite the user's files.
    if (!manager.cancelled) {
        if (plan.folder.empty() || !set_drive_dir(plan.folder.c_str())) {
            manager.trouble = "the private folder cannot be entered";
        } else {
            // A hard link's member comes too, unless it was asked for.
            std::map<std::string, int> asked;
            if (!rest.empty())
                for (const std::string& name : names) ++asked[name];
            manager.run_command_over(kw_extract, manager.arc_name.c_str(), with_link_targets(manager, rest, asked),
                                     counted_over(progress, names.size(), rest.size()));
        }
    }
    restore_drive_dir(saved);
    if (!manager.trouble.empty()) return false;
    // What arrived is read in one listing, unless a run by name came after
    // the patterns' one.
    if (!plan.arrived || !rest.empty()) plan.arrived = std::make_unique<ArrivedFiles>(plan.folder, readers_for(files.size()));
    std::string missing_folder;  // with its slash; see what_is_there
    plan.items.reserve(files.size());
    // What the listing could not tell is looked at from inside the private
    // folder, a short walk.
    int inside = -1;
    for (const std::string* entry : files) {
        const std::string& name = *entry;
        CodePage page = manager.page_of(name);
        // An archiver that drops stored folders leaves the file under its
        // last name, which tells it apart only when no other entry has it.
        auto known = found_at.find(entry);
        std::string found = too_long.count(name) ? std::string()
                            : known != found_at.end()
                                ? std::move(known->second)
                                : found_below(plan.folder, name, !keep_paths || base_names[last_name(name, page)] == 1,
                                              page, manager.archiver_form(name).value_or(""), plan.arrived.get());
        if (found.empty()) {
            if (plan.missing++ == 0) {
                plan.first_missing = name;
                auto long_name = too_long.find(name);
                if (long_name != too_long.end()) plan.missing_why = long_name->second;
                else if (std::find(manager.unreached.begin(), manager.unreached.end(), name) != manager.unreached.end())
                    plan.missing_why = manager.unreachable_why();
            }
            continue;
        }
        UnpackItem item;
        item.name = name;
        item.found = plan.folder + "/" + found;
        // The file keeps the names the archiver gave it: a backslash in a
        // stored name is a folder to some archivers and a letter to others.
        // One that dropped the stored folders still lands at the stored path.
        bool folders_dropped = found == last_name(name, page) && found != name;
        std::string stored = folders_dropped ? name : found;
        if (folders_dropped)
            for (char& c : stored)
                if (c == '\\') c = '/';
        // Named as the list shows it, in the locale's code page.
        std::string local = manager.target_in_locale(stored, name, item.kept_stored);
        plan.kept_stored += item.kept_stored ? 1 : 0;
        if (!keep_paths)
            item.target = local.substr(local.find_last_of('/') + 1);
        else if (local == stored)
            item.target = below(stored, strip);
        else
            item.target = without_folders(local, name.compare(0, strip.size(), strip) == 0 ? std::count(strip.begin(), strip.end(), '/') : 0);
        if (!stays_below(item.target) || base_name(item.target).empty()) {
            if (plan.missing++ == 0) plan.first_missing = name;
            continue;
        }
        // The bytes and the mode the file arrived with, as the listing saw them.
        if (const ArrivedFiles::File* look = plan.arrived->file(found)) {
            item.bytes = look->bytes, item.mode = look->mode;
        } else {
            if (inside < 0) inside = open(plan.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            const char* arrived = inside < 0 ? item.found.c_str() : found.c_str();
            if (fstatat(inside < 0 ? AT_FDCWD : inside, arrived, &st, AT_SYMLINK_NOFOLLOW) == 0)
                item.bytes = st.st_size, item.mode = st.st_mode;
        }
        // Below a folder that is not at the destination nothing is either.
        if (!missing_folder.empty() && item.target.compare(0, missing_folder.size(), missing_folder) == 0) {
            item.there = UnpackItem::There::Nothing;
        } else {
            item.there = what_is_there(plan.destination, item.target, manager.arc_name.c_str(), item.blocked, &missing_folder);
        }
        if (names_private_folder(item.target)) {
            item.there = UnpackItem::There::Blocked;
            item.blocked = private_folder_name;
        }
        plan.items.push_back(std::move(item));
    }
    if (inside >= 0) close(inside);
    return true;
}

UnpackResult move_unpacked(const UnpackPlan& plan, OnExisting rule, const std::string& archive) {
    UnpackResult result;
    int top = open(plan.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        result.trouble = std::string("the folder to unpack into cannot be opened (") + std::strerror(errno) + ")";
        return result;
    }
    struct stat the_archive {};
    if (stat(archive.c_str(), &the_archive) != 0) the_archive.st_ino = 0;
    mode_t umask_bits = user_umask();
    // Folders new to the destination first, each with one rename; the
    // stored folders are made after, inside them where they went.
    std::vector<bool> moved_whole = move_whole_folders(plan, top, umask_bits, result);
    size_t last_whole = plan.items.size();
    for (size_t i = 0; i < plan.items.size(); ++i)
        if (moved_whole[i]) last_whole = i;
    size_t last_alone = plan.items.size();  // the last item moved by itself
    for (const std::string& folder : plan.folders) {
        if (names_private_folder(folder)) continue;
        int fd = open_folder_below(top, folder);
        if (fd >= 0) close(fd);
    }
    auto refuse = [&](const UnpackItem& item, const std::string& why) {
        ++result.blocked;
        if (result.trouble.empty()) result.trouble = quoted(item.target) + " was not unpacked: " + why;
    };
    // Entries of one folder come together: its handle is kept for the next.
    std::string folder_path = "\n";
    int folder = -1;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        const UnpackItem& item = plan.items[i];
        if (moved_whole[i]) continue;
        if (names_private_folder(item.target)) {
            refuse(item, private_folder_name);
            continue;
        }
        size_t slash = item.target.find_last_of('/');
        std::string file = slash == std::string::npos ? item.target : item.target.substr(slash + 1);
        std::string path = slash == std::string::npos ? std::string() : item.target.substr(0, slash);
        if (path != folder_path) {
            if (folder >= 0) close(folder);
            folder = open_folder_below(top, path);
            folder_path = path;
        }
        // Where nothing stood, the move itself finds out whether something
        // came meanwhile; elsewhere what stands there is looked at again, as
        // it may have changed since the question.
        if (folder >= 0 && item.there == UnpackItem::There::Nothing && give_users_mode(item, umask_bits)) {
            if (move_unless_there(item.found, folder, file)) {
                ++result.landed;
                result.bytes += item.bytes;
                result.last_as = path.empty() ? file : path + "/" + file;
                last_alone = i;
                continue;
            }
            // Something came meanwhile (or the move failed): looked at below.
        }
        std::string why;
        if (folder < 0) {
            int saved = errno;
            if (what_is_there(plan.destination, item.target, archive, why) != UnpackItem::There::Blocked)
                why = std::string("its folder cannot be made here (") + std::strerror(saved) + ")";
            refuse(item, why);
            continue;
        }
        struct stat st {};
        bool there = fstatat(folder, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && !S_ISREG(st.st_mode)) {
            refuse(item, S_ISDIR(st.st_mode)   ? "a folder of that name is here"
                         : S_ISLNK(st.st_mode) ? "a link of that name is here"
                                               : "something that is no file has that name here");
            continue;
        }
        if (there && st.st_dev == the_archive.st_dev && st.st_ino == the_archive.st_ino) {
            refuse(item, "that is the archive itself");
            continue;
        }
        if (there && rule == OnExisting::Skip) {
            ++result.skipped;
            continue;
        }
        if (!give_users_mode(item, umask_bits)) {
            refuse(item, std::string("its mode cannot be made safe (") + std::strerror(errno) + ")");
            continue;
        }
        std::string landed_as = file;
        bool moved = false;
        if (there && rule == OnExisting::Replace) {
            moved = renameat(AT_FDCWD, item.found.c_str(), folder, file.c_str()) == 0;
            result.replaced += moved ? 1 : 0;
        } else if (there) {
            for (int n = 1; !moved && n < 10000; ++n) {
                landed_as = file + "." + std::to_string(n);
                moved = move_unless_there(item.found, folder, landed_as);
                if (!moved && errno != EEXIST) break;
            }
        } else {
            moved = move_unless_there(item.found, folder, file);
            // A file that came meanwhile is the user's too: kept.
            if (!moved && errno == EEXIST) {
                ++result.skipped;
                continue;
            }
        }
        if (!moved) {
            int saved = errno;
            ++result.blocked;
            if (result.trouble.empty())
                result.trouble = quoted(item.target) + " could not be moved into place (" + std::strerror(saved) + ")";
            continue;
        }
        ++result.landed;
        result.bytes += item.bytes;
        result.last_as = path.empty() ? landed_as : path + "/" + landed_as;
        last_alone = i;
    }
    if (last_whole < plan.items.size() && (last_alone == plan.items.size() || last_whole > last_alone))
        result.last_as = plan.items[last_whole].target;
    if (folder >= 0) close(folder);
    close(top);
    return result;
}

std::string make_folder_named_after(const std::string& parent, const std::string& archive) {
    std::string name = base_name(archive);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty() || name == "." || name == "..") name = "unpacked";
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = n == 1 ? name : name + "-" + std::to_string(n);
        if (mkdir((parent + "/" + candidate).c_str(), 0777) == 0) return candidate;
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

int Unpacker::unpack_entry(const char* name) {
    manager.trouble.clear();
    std::string file_name = base_name(name, manager.code_page_of(name));
    if (file_name.empty() || file_name == "." || file_name == "..") {
        manager.trouble = "the entry has no file name to unpack to; nothing was run";
        return 0;
    }
    UnpackPlan plan;
    bool arrived = false;
    if (extract({name}, "", false, ".", plan)) {
        if (plan.items.empty()) {
            manager.trouble = "no file " + quoted(file_name) + " was extracted";
        } else {
            UnpackResult result = move_unpacked(plan, OnExisting::Replace, manager.arc_name.c_str());
            arrived = result.landed == 1;
            manager.trouble = result.trouble;
        }
    }
    if (!arrived) manager.trouble += "; nothing was unpacked";
    return arrived ? 1 : 0;
}
