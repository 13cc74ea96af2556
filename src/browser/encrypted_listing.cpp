// An archive whose directory is encrypted: the password is asked for before
// anything is listed, and the archiver lists the entries with it.  Esc
// leaves the list empty, and Enter asks again.
#include "browser/abm.h"
#include "browser/progress_line.h"

void ABM::list_locked_directory() {
    message.clear();
    bool listed = false;
    {
        ProgressLine line(console, "List", progress_delay);
        listed = list_through_archiver(line.progress());
    }
    if (listed) {
        load_list();
        reset_selection();
    } else {
        message = "List: " + trouble;
    }
    draw_screen();
}

bool ABM::refuse_change_unchecked(const char* command) {
    if (!listed_by_its_archiver()) return false;
    message = std::string(command) +
              ": the archive's directory is encrypted, and vm checks a change by reading the directory of the "
              "changed copy, which it cannot; nothing was run";
    draw_screen();
    return true;
}
