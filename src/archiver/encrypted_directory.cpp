/*
 * Fills an archive's entries from the output of an outside archiver when its headers are
 * encrypted. The call checks that the kind has a list command and a way to be handed a password,
 * has the runner build and run the line, then tries two listing readers on what came back. The
 * archive is changed only at the end, by a listing that was read; a failure before that leaves its
 * reason in the runner's trouble.
 */
#include "archiver/encrypted_directory.h"

#include <utility>

#include "archive/arc_browser.h"
#include "archive/kinds.h"
#include "archive/lsar_listing.h"
#include "archive/slt_listing.h"
#include "archiver/definitions.h"
#include "archiver/file_calls.h"
#include "archiver/message_text.h"
#include "archiver/password_run.h"
#include "archiver/private_folder.h"

bool EncryptedDirectory::list(const Progress& progress) {
    std::string& trouble = runner.trouble;
    trouble.clear();
    // The runner outlives this call, so flags left by an earlier run would be taken for the
    // outcome of this one.
    runner.cancelled = runner.refused = false;
    int32_t kind = archive.kind;
    // This exit leaves trouble empty, which tells a caller that the call did not apply rather than
    // that it failed.
    if (kind < 0 || kind >= kind_count || !archive.headers_encrypted) return false;
    if (!has_template(kind, kw_list)) {
        trouble = std::string("the headers are encrypted, and no list command is defined for ") + kind_names[kind] +
                  " archives to list them with the password";
        return false;
    }
    if (PasswordForms[kind].way == PasswordForm::Way::None) {
        trouble = std::string("the headers are encrypted, and the archiver for ") + kind_names[kind] +
                  " cannot be handed a password unseen; nothing was run";
        return false;
    }
    std::string line = runner.whole_archive_line(ListCommands[static_cast<size_t>(kind)], "list", true,
                                                 resolved_path(archive.arc_name.c_str()));
    // The runner has already set trouble when it gives back an empty line.
    if (line.empty()) return false;
    std::string program = printable(base_name(line.substr(0, line.find(' '))));
    HandedRun handed;
    // Asked again after a wrong password until the user gives up.
    if (!runner.run(line, true, [&] { return !progress || progress(0, 1, archive.arc_name.c_str()); }, true, 0,
                    handed))
        return false;
    const ShellRun& run = handed.run;
    if (run.cancelled) {
        runner.cancelled = true;
        trouble = program + " was " + run.why_ended;
        return false;
    }
    // An archiver that talks only to a terminal (lsar) writes its listing there.
    std::string output = run.output + handed.on_terminal;
    DirectoryListing listing;
    // A nonzero status rejects the output even if it would parse, since a listing cut short could
    // pass for a whole one. The second reader is tried only when the first does not take the text.
    if (run.status != 0 || (!read_slt_listing(output, listing) && !read_lsar_listing(output, listing))) {
        trouble = program + (run.status < 0   ? std::string(" could not be run")
                             : run.status != 0 ? " ended with status " + std::to_string(run.status)
                                               : std::string(" wrote no listing vm reads (7zz l -slt, lsar -L)"));
        if (!run.last_line.empty()) trouble += " (" + printable(run.last_line) + ")";
        return false;
    }
    archive.adopt_listing(std::move(listing));
    return true;
}
