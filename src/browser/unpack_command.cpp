// Unpack: one entry lands by its last name, many keep their paths below the
// folder shown; nothing is moved until the user has answered for the files
// of those names that are there already.
#include "browser/unpack_command.h"

#include <unistd.h>

#include <limits>
#include <string>
#include <vector>

#include "archiver/message_text.h"
#include "archiver/file_calls.h"
#include "archiver/private_folder.h"
#include "browser/abm.h"
#include "browser/cut_entry.h"
#include "browser/progress_line.h"

namespace {
// Extracts entries into a plan, asks what to do about files already in the way, and only then
// moves the result to its destination. A lone selected entry is handled on its own and lands by
// its last name; marked entries and whole archives share one path that keeps folders. Both follow
// the same order: extract_for_unpack fills the plan, the answer becomes a rule, and move_unpacked
// applies it. Trouble and cancellation during extraction come back through abm.
OnExisting rule_of(Answer answer) {
    // Any answer but KeepBoth and Skip becomes Replace, Cancel included, so a caller must return
    // on Cancel before it asks for the rule.
    return answer == Answer::KeepBoth ? OnExisting::KeepBoth
           : answer == Answer::Skip   ? OnExisting::Skip
                                      : OnExisting::Replace;
}

std::vector<int32_t> every_entry(size_t count) {
    std::vector<int32_t> all(count);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i);
    return all;
}
}  // namespace

// Gives a phrase, not a sentence: unpack adds it after "; ", and unpack_many after a count, as in
// "; 3 named by their stored bytes".
std::string UnpackCommand::stored_bytes_note(bool many) const {
    return std::string("named by ") + (many ? "their" : "its") + " stored bytes, as the locale's code page (" +
           printable(locale_code_set()) + ") cannot write " + (many ? "those names" : "the name");
}

CommandOutcome UnpackCommand::unpack(const std::string& destination) {
    std::vector<int32_t> targets = abm.targets.command_targets();
    bool here = destination == ".";
    int32_t selected = abm.selected_entry();
    // Only a target list that is exactly the selected entry takes the short way. With the
    // selection on entry 7 and entry 5 as the only target, unpack_many does the work, and entry 5
    // keeps its path below the folder shown.
    if (targets != std::vector<int32_t>{selected})
        return unpack_many(targets, abm.targets.shown_folder(), destination,
                           here ? "below the current directory" : "below " + printable(destination) + "/");
    std::string name = abm.entry_name(selected);
    std::string file_name = base_name(name, abm.code_page_of(name));
    std::string cut = cut_entry_note(abm.items.position(static_cast<size_t>(selected)), abm.cut_position(), abm.damaged_at,
                                     abm.damage_in_stream);
    // The note on a cut entry goes into the prefix, so each failure below carries it; the success
    // message does not use the prefix and adds the note itself.
    std::string said = "Unpack " + quoted(name) + ": " + (cut.empty() ? "" : cut + "; ");
    abm.message.clear();
    // These names would mean a folder rather than a file in it, so they are turned away before
    // anything is extracted.
    if (file_name.empty() || file_name == "." || file_name == "..")
        return abm.show_outcome(CommandOutcome::failed(said + "the entry has no file name to unpack to; nothing was unpacked"));
    UnpackPlan plan;
    // Set anew before each extraction, so that the value from an earlier command does not linger.
    abm.touches_encrypted = abm.targets.any_encrypted({selected});
    bool extracted;
    {
        ProgressLine line(abm.console, "Unpack", abm.progress_delay);
        extracted = abm.extract_for_unpack({name}, "", false, destination, plan, line.progress());
    }
    if (!extracted)
        return abm.show_outcome({abm.cancelled ? CommandOutcome::Kind::Cancelled : CommandOutcome::Kind::Failed,
                         said + abm.trouble + "; nothing was unpacked"});
    // Extraction can succeed and still yield no file; this check also guards the items[0] that
    // follows.
    if (plan.items.empty())
        return abm.show_outcome(CommandOutcome::failed(
            said + (plan.missing_why.empty() ? "no file " + quoted(file_name) + " was extracted" : plan.missing_why) +
            "; nothing was unpacked"));
    // A reference into the plan that is read again after move_unpacked, so plan.items must keep
    // its elements in place until the last message is built.
    const UnpackItem& item = plan.items[0];
    if (item.there == UnpackItem::There::Blocked)
        return abm.show_outcome(CommandOutcome::failed(said + quoted(abm.file_name_in_page(item.target, name)) +
                                               " was not unpacked: " + item.blocked + "; nothing was unpacked"));
    abm.draw_screen();
    // Nothing is moved until the user has said what becomes of a file of
    // that name.
    Answer answer = Answer::Replace;
    if (item.there == UnpackItem::There::File) {
        // The name is turned into UTF-8 first, and base_name is then told UTF-8 as well; the
        // entry's own code page would no longer fit the converted bytes.
        std::string here_now = name_as_utf8(abm.file_name_in_page(item.target, name), abm.code_page_of(name));
        answer = abm.ask(replace_one_question, quoted(here_now) + " is here", base_name(here_now, CodePage::Utf8));
    }
    if (answer == Answer::Cancel) return abm.show_outcome(CommandOutcome::cancelled(said + "cancelled; nothing was unpacked"));
    UnpackResult result = move_unpacked(plan, rule_of(answer), abm.arc_name.c_str());
    if (result.landed != 1) return abm.show_outcome(CommandOutcome::failed(said + result.trouble + "; nothing was unpacked"));
    // Names the file by result.last_as, where it landed, rather than by the target the plan held
    // before the user answered.
    return abm.show_outcome(CommandOutcome::done_with(
        "Unpacked " + quoted(name) + " as " + (here ? "" : printable(destination) + "/") +
        printable(abm.file_name_in_page(result.last_as, name)) + " (" + counted(result.bytes, "byte", "bytes") + ")" +
        (cut.empty() ? "" : "; " + cut) + (item.kept_stored ? "; " + stored_bytes_note(false) : "")));
}

CommandOutcome UnpackCommand::unpack_many(const std::vector<int32_t>& indexes, const std::string& strip,
                                          const std::string& destination, const std::string& where) {
    std::vector<std::string> names;
    for (int32_t i : indexes) names.push_back(abm.entry_name(i));
    std::string said = "Unpack of " + counted(static_cast<int64_t>(names.size()), "entry", "entries") + ": ";
    UnpackPlan plan;
    bool extracted;
    abm.touches_encrypted = abm.targets.any_encrypted(indexes);
    {
        ProgressLine line(abm.console, "Unpack", abm.progress_delay);
        extracted = abm.extract_for_unpack(names, strip, true, destination, plan, line.progress());
    }
    abm.message.clear();
    if (!extracted) {
        CommandOutcome outcome{abm.cancelled ? CommandOutcome::Kind::Cancelled : CommandOutcome::Kind::Failed,
                               said + abm.trouble + "; nothing was unpacked"};
        // The folder may have been made just for this command. rmdir removes only an empty one, so
        // a folder that holds anything stays, and the current directory is left alone.
        if (destination != ".") rmdir(destination.c_str());
        return abm.show_outcome(outcome);
    }
    abm.draw_screen();
    int64_t existing = plan.count(UnpackItem::There::File);
    // Replace stands when no file is in the way, as there is then nothing to ask; otherwise one
    // answer holds for all the files, as in "1 of the 12 files is here already".
    Answer answer = Answer::Replace;
    if (existing > 0)
        answer = abm.ask(replace_many_question,
                         grouped(existing) + " of the " + counted(static_cast<int64_t>(plan.items.size()), "file", "files") +
                             (existing == 1 ? " is" : " are") + " here already");
    if (answer == Answer::Cancel) return abm.show_outcome(CommandOutcome::cancelled(said + "cancelled; nothing was unpacked"));
    UnpackResult result = move_unpacked(plan, rule_of(answer), abm.arc_name.c_str());
    // Only counts above zero add a part: 9 files of 80 bytes, 2 replaced and 1 skipped give
    // "Unpacked 9 files below the current directory (80 bytes), 2 replaced; 1 file of yours kept".
    std::string message = "Unpacked " + counted(result.landed, "file", "files") + " " + where + " (" +
                          counted(result.bytes, "byte", "bytes") + ")";
    if (result.replaced > 0) message += ", " + grouped(result.replaced) + " replaced";
    if (result.skipped > 0) message += "; " + counted(result.skipped, "file", "files") + " of yours kept";
    if (plan.missing > 0)
        message += "; " + counted(plan.missing, "entry", "entries") + " not extracted (" + quoted(plan.first_missing) +
                   (plan.missing_why.empty() ? "" : ": " + plan.missing_why) + ")";
    if (plan.kept_stored > 0) message += "; " + grouped(plan.kept_stored) + " " + stored_bytes_note(plan.kept_stored > 1);
    if (result.blocked > 0) message += "; " + grouped(result.blocked) + " not unpacked: " + result.trouble;
    // Files the user chose to keep do not spoil the result, but one missing or blocked entry makes
    // the outcome a failure even though the others have landed.
    bool whole = plan.missing == 0 && result.blocked == 0;
    return abm.show_outcome(whole ? CommandOutcome::done_with(message) : CommandOutcome::failed(message));
}

CommandOutcome UnpackCommand::unpack_all() {
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return CommandOutcome::cancelled("");
    std::string here = current_directory();
    // An unknown current directory stays empty and falls into the same failure as a folder that
    // cannot be made. Once made, the folder is removed again by unpack_many if the extraction
    // fails.
    std::string folder = here.empty() ? here : make_folder_named_after(here, abm.arc_name.c_str());
    if (folder.empty())
        return abm.show_outcome(CommandOutcome::failed(
            "Unpack all: no folder can be made for it in the current directory; nothing was unpacked"));
    return unpack_all_into(folder);
}

CommandOutcome UnpackCommand::unpack_all_into(const std::string& destination) {
    // Needed here as well, since Unpack to calls this directly: the indexes come from
    // items.size(), and a list still being read would leave out its later entries.
    if (!abm.wait_for_entries(std::numeric_limits<int32_t>::max())) return CommandOutcome::cancelled("");
    return unpack_many(every_entry(abm.items.size()), "", destination, "into " + printable(destination) + "/");
}
