// Archives inside archives: the file View extracted, when it is an archive
// vm knows, is opened in a browser of its own over the same setting and run
// to its end, after which the outer list is drawn as it was.
#pragma once

#include <optional>
#include <string>

#include "archiver/command_outcome.h"

class ABM;

class NestedArchive {
public:
    explicit NestedArchive(ABM& outer) : outer(outer) {}
    // Browses the archive at `path`, extracted from the entry `name`, until
    // it is left; its file lives meanwhile in a private folder of its own,
    // which goes when its list is left.  `extracting` is what the archiver
    // said while extracting it, which stays said.  Nothing, with the file
    // where it was, for any other file.
    std::optional<CommandOutcome> browse(const std::string& path, const std::string& name,
                                         const CommandOutcome& extracting);

private:
    ABM& outer;
};
