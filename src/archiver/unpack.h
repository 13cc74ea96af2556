// Unpack in two steps: the archiver extracts into a private folder, and then
// only the entries' own files move out of it, once the user has said what
// becomes of files of the same names.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archiver/progress.h"

class ArcManager;
class ArrivedFiles;
class NameRoom;

// What becomes of a file of the user's where an unpacked file would land.
enum class OnExisting { Replace, KeepBoth, Skip };

struct UnpackItem {
    std::string name;    // as stored, for messages
    std::string found;   // the file the extract left in the private folder
    std::string target;  // where it lands, below the destination
    int64_t bytes = 0;
    mode_t mode = 0;  // the file's as it arrived
    // What stands at the target now: nothing, a file of the user's, or
    // something that is never replaced (`blocked` says what).
    enum class There { Nothing, File, Blocked } there = There::Nothing;
    std::string blocked;
    // Its name is the stored bytes: the locale's code page cannot write it.
    bool kept_stored = false;
};

struct UnpackPlan {
    std::string folder;       // the private folder; removed with the plan
    std::string destination;  // the folder the files land in
    std::vector<UnpackItem> items;
    std::vector<std::string> folders;  // stored folder entries, made below the destination
    int64_t missing = 0;               // entries the extract left no file for
    std::string first_missing;
    std::string missing_why;           // why, when vm knows: no form of its name reaches it
    int64_t kept_stored = 0;           // items named by their stored bytes
    // The one listing of the private folder once the archiver was done:
    // where the items' files are, their bytes and modes, and its folders.
    std::unique_ptr<ArrivedFiles> arrived;

    UnpackPlan();
    UnpackPlan(const UnpackPlan&) = delete;
    UnpackPlan& operator=(const UnpackPlan&) = delete;
    ~UnpackPlan();
    int64_t count(UnpackItem::There there) const;
};

struct UnpackResult {
    int64_t landed = 0;    // files moved into place, replaced ones included
    int64_t replaced = 0;
    int64_t skipped = 0;   // files of the user's left as they were
    int64_t blocked = 0;   // a folder, a link or the archive stood there
    int64_t bytes = 0;     // of the files landed
    std::string last_as;   // where the last file landed, below the destination
    std::string trouble;   // the first thing that went wrong, in words
};

// Moves each item's file into the destination, making the folders its path
// needs.  No link is followed, and a folder, a link or the archive is never
// replaced; a file of the user's is replaced, kept (the unpacked one then
// takes the first free name of NAME.1, NAME.2, ...), or left with the
// unpacked file not moved.
UnpackResult move_unpacked(const UnpackPlan& plan, OnExisting rule, const std::string& archive);

// A new folder inside `parent` named after the archive less its extension
// ("a.zip" makes "a", or "a-2", "a-3", ... when that is there); its name,
// or empty when none can be made.
std::string make_folder_named_after(const std::string& parent, const std::string& archive);

// The archiver's side of an Unpack: it runs the kind's extract command into
// the private folder and finds each entry's file there.
class Unpacker {
public:
    // `manager` runs the kind's extract command and is told how it ended.
    explicit Unpacker(ArcManager& manager) : manager(manager) {}

    // Extracts the entries into a private folder inside the current
    // directory and finds each one's file there, to land in `destination`
    // (a folder inside the current directory, "." for itself, or an
    // absolute path, which then holds the private folder): below it at
    // its stored path less `strip` when `keep_paths`, else by its last name.
    // Nothing is moved yet (see move_unpacked); false, with the trouble,
    // when the archiver failed or was cancelled.
    bool extract(const std::vector<std::string>& names, const std::string& strip, bool keep_paths,
                 const std::string& destination, UnpackPlan& plan, const Progress& progress = {});
    // Extracts the entry into a private folder inside the current directory
    // and moves only the entry's file out of it, into the current directory;
    // 1 when it arrived.
    int unpack_entry(const char* name);
    // The names with the member each hard link among them names, once.
    static std::vector<std::string> with_link_targets(const ArcManager& manager, std::vector<std::string> names,
                                                      std::map<std::string, int>& seen);

private:
    ArcManager& manager;
    // The patterns an extract of many asks for in place of the names.
    bool extract_patterns(const std::vector<const std::string*>& names, const NameRoom& room,
                          std::vector<std::string>& words);
};
