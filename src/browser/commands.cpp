// Which part carries out a command, and what every command is refused for.
#include "browser/commands.h"

#include <optional>
#include <string>

#include "archiver/private_folder.h"
#include "archiver/stale_folders.h"
#include "archiver/stop_signals.h"
#include "browser/abm.h"
#include "browser/cut_entry.h"
#include "setup/program_config.h"

namespace {
// The commands named here get a CommandUnderWay and a sweep of stale folders in carry_out; Names
// and whatever else falls to the default runs without either.
bool runs_archiver(BrowserCommand command) {
    switch (command) {
    case BrowserCommand::View:
    case BrowserCommand::Unpack:
    case BrowserCommand::UnpackAll:
    case BrowserCommand::UnpackTo:
    case BrowserCommand::UnpackAllTo:
    case BrowserCommand::Delete:
    case BrowserCommand::Add:
    case BrowserCommand::Test: return true;
    default: return false;
    }
}

// The commands that take entries' data out of the archive, or rewrite it.
bool reads_data(BrowserCommand command) {
    // Add and Test stay out, so the refusal in carry_out for data outside the file does not stop
    // them.
    return runs_archiver(command) && command != BrowserCommand::Add && command != BrowserCommand::Test;
}

// A command without a case, such as Help, gives a default outcome, so carry_out can pass on
// whatever is left after its own checks.
CommandOutcome run_part(ABM& abm, BrowserCommand command) {
    switch (command) {
    case BrowserCommand::View: return abm.view_command.run();
    case BrowserCommand::Unpack: return abm.unpack_command.unpack();
    case BrowserCommand::UnpackAll: return abm.unpack_command.unpack_all();
    case BrowserCommand::UnpackTo: return abm.unpack_to.run(false);
    case BrowserCommand::UnpackAllTo: return abm.unpack_to.run(true);
    case BrowserCommand::Delete: return abm.delete_command.run();
    case BrowserCommand::Add: return abm.add_command.run();
    case BrowserCommand::Test: return abm.test_command.run();
    case BrowserCommand::Names: abm.next_names_code_page(); return {};
    default: return {};
    }
}
}  // namespace

// An empty view directory is skipped; the archive's folder and the current directory are swept in
// either case.
void remove_stale_folders(const std::string& archive) {
    std::string view_dir = program_config.expanded_view_directory();
    if (!view_dir.empty()) remove_stale_private_folders(view_dir);
    remove_stale_private_folders(folder_of(archive));
    remove_stale_private_folders(".");
}

// The order of the checks matters. An archive with encrypted headers that is not yet listed has no
// items, so View must reach the encrypted listing, and Delete its refusal, before the return for
// an empty list ends them without a word.
CommandOutcome carry_out(ABM& abm, BrowserCommand command) {
    // Help does not return here: it passes the tests below and ends with the empty outcome, from
    // the return for an empty list or from run_part.
    if (command == BrowserCommand::Help) abm.show_help();
    if (command == BrowserCommand::ForgetPassword) return abm.password_prompt.forget();
    if (command == BrowserCommand::View && abm.items.empty() && abm.headers_encrypted && !abm.listed_by_its_archiver())
        return abm.encrypted_listing.list();
    // Each refuse_change is called only for its own command, and the outcome takes its words from
    // abm.message as that call leaves it.
    if ((command == BrowserCommand::Delete && abm.encrypted_listing.refuse_change("Delete")) ||
        (command == BrowserCommand::Add && abm.encrypted_listing.refuse_change("Add")))
        return CommandOutcome::failed(abm.message);
    // Add and Test go on with an empty list; the other commands end here with nothing said.
    if (abm.items.empty() && command != BrowserCommand::Add && command != BrowserCommand::Test) return {};
    // UnpackTo is called "Unpack" in the refusal, as it has no word of its own here.
    if (abm.entries_outside_file() && reads_data(command)) {
        // No archiver can give or rewrite what the file does not hold.
        const char* said = command == BrowserCommand::View     ? "View"
                           : command == BrowserCommand::Delete ? "Delete"
                                                               : "Unpack";
        // The commands on the whole archive pass an empty name, which selects the plural wording:
        // "Unpack all: the entries' data lie outside the file; nothing was unpacked".
        bool whole = command == BrowserCommand::UnpackAll || command == BrowserCommand::UnpackAllTo;
        return abm.show_outcome(CommandOutcome::failed(whole ? outside_file_refusal("Unpack all", "")
                                                     : outside_file_refusal(said, abm.entry_name(abm.selected_entry()))));
    }
    // A hangup or SIGTERM during a command ends vm once it has cleaned up; a
    // Ctrl+C only cancels the command.
    std::optional<CommandUnderWay> under_way;
    // The optional is declared outside this block so that it lasts until carry_out returns, and so
    // covers run_part; for Names it stays empty.
    if (runs_archiver(command)) {
        under_way.emplace();
        remove_stale_folders(abm.arc_name.c_str());
        abm.forget_namings();
    }
    CommandOutcome outcome = run_part(abm, command);
    // Cleared whatever the outcome, so that the flag does not carry over to the next command; the
    // early returns above leave it as it was.
    abm.touches_encrypted = false;
    return outcome;
}
