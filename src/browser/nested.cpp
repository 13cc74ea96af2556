// The inner browser is built from the outer one's setting, and the View that
// opened it runs it to its end: its life is that one View, with the View's
// folder and its signal handling around it.
#include "browser/nested.h"

#include <cstdio>
#include <memory>
#include <string>

#include "archiver/message_text.h"
#include "archiver/private_folder.h"
#include "browser/abm.h"
#include "setup/program_config.h"

namespace {
// An archive that holds itself (or a chain made to look so) ends here.
constexpr int deepest_nesting = 8;
}  // namespace

std::optional<CommandOutcome> NestedArchive::browse(const std::string& path, const std::string& name,
                                                     const CommandOutcome& extracting) {
    // The file moves into a folder of its own, which outlives the view's
    // folder for as long as its list is open.
    std::string folder = make_private_folder(program_config.expanded_view_directory());
    if (folder.empty()) return std::nullopt;
    std::string inner_path = folder + "/" + base_name(path);
    if (std::rename(path.c_str(), inner_path.c_str()) != 0) {
        remove_private_folder(folder);
        return std::nullopt;
    }
    auto inner = std::make_unique<ABM>(outer.setting.inner(outer.arc_name.c_str(), name), inner_path.c_str());
    if (!inner->valid()) {
        inner.reset();
        std::rename(inner_path.c_str(), path.c_str());
        remove_private_folder(folder);
        return std::nullopt;
    }
    CommandOutcome outcome;
    if (inner->setting.depth > deepest_nesting) {
        outcome = CommandOutcome::failed("View " + quoted(name) + ": archives are opened " +
                                         std::to_string(deepest_nesting) + " deep at most; this one is not opened");
    } else {
        inner->slice_milliseconds = outer.slice_milliseconds;
        inner->progress_delay = outer.progress_delay;
        inner->run();
        // What the archiver said while extracting it stays said.
        if (!extracting.words.empty()) outcome = CommandOutcome::failed("View " + quoted(name) + ": " + extracting.words);
    }
    inner.reset();
    remove_private_folder(folder);
    return outcome;
}
