// Extracts and deletes entries of the open archive through the external
// archivers that the definition file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/arc_browser.h"
#include "text/str.h"

class ArcManager : public ArcBrowser {
public:
    explicit ArcManager(const char* path) : ArcBrowser(path) {}
    ~ArcManager() override = default;

    static int load_commands(const char* path);

    // Extracts the entry into `dir`, or into the current directory when null.
    int extract(const char* name, const char* dir);
    // Extracts the entry into a private folder inside the current directory
    // and moves only the entry's file out of it, into the current directory;
    // 1 when it arrived.
    int unpack_entry(const char* name);
    // Deletes the entry on a copy of the archive and puts the copy in the
    // archive's place only when it lists as the archive did less that one
    // entry (the `ordinal`-th of the walk, counted from 0, when given); then
    // reads the archive's kind afresh.  1 when the entry was deleted.
    int delete_entry(const char* name, int64_t ordinal = -1);
    // 1 when a command line was run; 0 when the command is not available or
    // its template lacks a placeholder.
    int run_command(int command, const char* name);
    // Puts the archive path and the name into the template's first "%a" and
    // its first "%f" (or, in a template without "%f", its first "%p", which
    // takes the name as a pattern that matches it alone); 1 when both were
    // there.
    int make_command(str& text, const char* name);

    // The entry's name in the form the kind's archiver matches (see
    // NameForm); nothing, with `trouble`, when it cannot be written so.
    std::optional<std::string> name_for_archiver(const std::string& name);

    // What the last extract, unpack, delete or command could not do, in words;
    // empty when all went well.
    std::string trouble;

private:
    int make_command_for(str& text, const char* archive, const char* name);
    // Runs the command's template on that archive path; the command must be
    // available.
    int run_command_on(int command, const char* archive, const char* name);
    // False, with the tones and `trouble`, when the definition file gives no
    // template for the command.
    bool command_available(int command);
    // The delete on a private copy; false, with `trouble`, when the archive
    // was left as it was.
    bool delete_on_copy(const char* name, int64_t ordinal);
};
