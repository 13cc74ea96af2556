// Extracts and deletes entries of the open archive through the external
// archivers that the definition file names.
#pragma once

#include "archive/arc_browser.h"
#include "text/str.h"

class ArcManager : public ArcBrowser {
public:
    explicit ArcManager(const char* path) : ArcBrowser(path) {}
    ~ArcManager() override = default;

    static int load_commands(const char* path);

    // Extracts the entry into `dir`, or into the current directory when null.
    int extract(const char* name, const char* dir);
    // Deletes the entry, then reads the archive's kind afresh.
    int delete_entry(const char* name);
    // 1 when a command line was run; 0 when the command is not available or
    // its template lacks a placeholder.
    int run_command(int command, const char* name);
    // Puts the archive path and the name into the template's first "%a" and
    // "%f"; 1 when both were there.
    int make_command(str& text, const char* name);
};
