// An archive whose directory is encrypted (7z -mhe): vm cannot read its
// headers, so its archiver lists them, handed the password as an extract
// is, and vm reads the entries from that listing.
#include <utility>

#include "archive/kinds.h"
#include "archive/lsar_listing.h"
#include "archive/slt_listing.h"
#include "archiver/arc_manager.h"
#include "archiver/definitions.h"
#include "archiver/message_text.h"
#include "archiver/private_folder.h"

bool ArcManager::list_through_archiver(const Progress& progress) {
    trouble.clear();
    cancelled = password_refused = false;
    if (kind < 0 || kind >= kind_count || !headers_encrypted) return false;
    if (!has_list_command()) {
        trouble = std::string("the headers are encrypted, and no list command is defined for ") + kind_names[kind] +
                  " archives to list them with the password";
        return false;
    }
    if (PasswordForms[kind].way == PasswordForm::Way::None) {
        trouble = std::string("the headers are encrypted, and the archiver for ") + kind_names[kind] +
                  " cannot be handed a password unseen; nothing was run";
        return false;
    }
    std::string line = whole_archive_line(ListCommands[static_cast<size_t>(kind)], "list", true);
    if (line.empty()) return false;
    std::string program = printable(base_name(line.substr(0, line.find(' '))));
    HandedRun handed;
    // Asked again after a wrong password until the user gives up.
    if (!run_handing(line, true, [&] { return !progress || progress(0, 1, arc_name.c_str()); }, true, 0, handed))
        return false;
    const ShellRun& run = handed.run;
    if (run.cancelled) {
        cancelled = true;
        trouble = program + " was " + run.why_ended;
        return false;
    }
    // An archiver that talks only to a terminal (lsar) writes its listing there.
    std::string output = run.output + handed.on_terminal;
    DirectoryListing listing;
    if (run.status != 0 || (!read_slt_listing(output, listing) && !read_lsar_listing(output, listing))) {
        trouble = program + (run.status < 0   ? std::string(" could not be run")
                             : run.status != 0 ? " ended with status " + std::to_string(run.status)
                                               : std::string(" wrote no listing vm reads (7zz l -slt, lsar -L)"));
        if (!run.last_line.empty()) trouble += " (" + printable(run.last_line) + ")";
        return false;
    }
    adopt_listing(std::move(listing));
    return true;
}
