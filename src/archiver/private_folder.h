// Private folders that an archiver works in, and what is found in them.
#pragma once

#include <sys/types.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/code_page.h"

// A fresh folder for a command to work in, readable by the user only, inside
// `parent`; empty when none can be made (errno tells why).  It stands inside
// a folder named for vm's process id (`.vm-PID-XXXXXX/work`), beside a mark
// file that no archiver writes to.  So that a later vm can tell it for one of
// its own and remove it once this process is gone (stale_folders.h), the
// outer folder's device and inode are recorded outside it, in
// private_folder_records(): a folder that an archive brings, mark and all,
// has no record and is never removed.
std::string make_private_folder(const std::string& parent);
// Removes a folder that make_private_folder gave, with the folder around it
// and its record.
void remove_private_folder(const std::string& folder);

// Where the records of private folders are kept: `vm/private-folders` in
// XDG_CACHE_HOME, else in ~/.cache; empty when there is no home.
std::string private_folder_records();
// The record of the folder of that device and inode (a file whose text is
// private_folder_record_text), or empty when records cannot be kept.
std::string private_folder_record(dev_t device, ino_t inode);
std::string private_folder_record_text(long pid, const std::string& name);
// The process id in a name of the form `.vm-PID-XXXXXX`; 0 for any other
// name.  Unpack never lands a name of that form.
long private_folder_pid(const std::string& name);

// The names of the folder around a private folder and of its mark.
constexpr char private_folder_prefix[] = ".vm-";
constexpr char private_folder_mark[] = "vm-private-folder";
constexpr char private_folder_work[] = "work";
// What the mark file holds: the process id that made it.
std::string private_folder_mark_text(long pid);
// Removes the folder with all it holds, depth first; links are removed,
// never followed.
void remove_tree(const std::string& path);

// The last component of a stored name; either slash separates.
// In a double-byte code page a '\\' that ends a character is part of it.
std::string base_name(const std::string& name, CodePage page = CodePage::Cp437);
// The folder part of a path, without its final slash ("." for none).
std::string folder_of(const std::string& path);
// Relative and without a ".." component, so that it cannot lead out.
bool stays_below(const std::string& path);
// Relative with every part a name: no empty part, no "." and no "..", so
// that a folder has one spelling.
bool plain_path(const std::string& path);

// The regular file that an extract left inside `folder` for the stored name:
// at its stored path, at that path with backslashes read as slashes and
// without leading slashes (as archivers store an absolute name), or under
// its base name at the top (for templates that drop stored folders).  A
// link, a folder or a path that leads out of the folder does not count.
// Empty when there is none.  An archiver that was handed the name in
// another form (`handed`, see NameForm) writes the file under that one.
std::string find_extracted(const std::string& folder, const std::string& name, CodePage page = CodePage::Cp437,
                           const std::string& handed = std::string());
// The regular files below a folder, reached without passing through a link,
// by their paths relative to it, with their bytes and modes, and the folders
// they are in: read in one listing with a look at each file, so that
// looking up thousands of names costs no system call each.  Up to `threads`
// threads read its folders.  It holds views of its own text: never copied.
class ArrivedFiles {
public:
    explicit ArrivedFiles(const std::string& folder, size_t threads = 1);
    ArrivedFiles(const ArrivedFiles&) = delete;
    ArrivedFiles& operator=(const ArrivedFiles&) = delete;

    struct File {
        int64_t bytes = 0;
        mode_t mode = 0;
    };
    // One folder of the tree; a folder comes before those in it.
    struct Folder {
        std::string path;            // below the top, without a final slash; empty for the top
        std::vector<size_t> inside;  // the folders in it
        int64_t files = 0;           // the regular files in it
        bool odd = false;            // something else is in it, or it could not be read
    };

    // Whether `relative` is one of them; looked at on the disk when some
    // folder below could not be listed.
    bool has(const std::string& relative) const;
    // The file at `relative`, a plain path, as the listing saw it; null when
    // the listing has none there.
    const File* file(std::string_view relative) const;
    const std::vector<Folder>& folders() const { return tree; }

private:
    std::string folder;
    std::string paths;  // the files' paths one after another, viewed by `files`
    std::unordered_map<std::string_view, File> files;
    std::vector<Folder> tree;
    bool listed = true;
};

// The same path below the folder, relative; the base name counts only when
// `by_base_name`.  With `arrived` (the folder's files) the disk is not asked.
std::string found_below(const std::string& folder, const std::string& name, bool by_base_name,
                        CodePage page = CodePage::Cp437, const std::string& handed = std::string(),
                        const ArrivedFiles* arrived = nullptr);
