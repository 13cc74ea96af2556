// The listing of an encrypted directory through the kind's archiver, and
// the changes it cannot check.
#include "browser/encrypted_listing.h"

#include <string>

#include "browser/abm.h"
#include "browser/progress_line.h"

CommandOutcome EncryptedListing::list() {
    abm.message.clear();
    bool listed = false;
    {
        // The block ends the progress line's life before any outcome is shown below.
        ProgressLine line(abm.console, "List", abm.progress_delay);
        listed = abm.list_through_archiver(line.progress());
    }
    // A failure returns before load_list(), with abm.trouble as the reason shown.
    if (!listed) return abm.show_outcome(CommandOutcome::failed("List: " + abm.trouble));
    abm.load_list();
    abm.reset_selection();
    return abm.show_outcome({});
}

// False shows nothing and lets the caller go on; true comes with the message already shown, so the
// caller only has to stop.
bool EncryptedListing::refuse_change(const char* command) {
    if (!abm.listed_by_its_archiver()) return false;
    abm.show_outcome(CommandOutcome::failed(std::string(command) +
                                    ": the archive's directory is encrypted, and vm checks a change by reading the "
                                    "directory of the changed copy, which it cannot; nothing was run"));
    return true;
}
