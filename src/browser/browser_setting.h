// What every browser of one run is built from: the console, the program's
// configuration and archiver definitions (read once, at the start), the
// password, the screen to give back, and where the archive stands in a
// chain of archives opened from entries of the one before.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archiver/password.h"
#include "browser/console.h"
#include "text/code_page.h"

struct BrowserSetting {
    explicit BrowserSetting(Console& console) : console(console) {}

    Console& console;
    // Kept for the archive vm was started on and those opened from it,
    // until vm ends or F11.
    std::shared_ptr<Password> password = std::make_shared<Password>();
    // The screen as it was before vm started, shown while programs run.
    std::vector<Cell> saved_screen;
    // 0 for the archive vm was started on; one more for each archive opened
    // from an entry of the one before.
    int depth = 0;
    // The title's path: the outermost archive's, then the entry names that
    // led here; empty for the outermost archive itself.
    std::vector<std::string> nested_path;
    // The code page the configuration asks the names of the outermost
    // archive to be read in; none for the guess.
    std::optional<CodePage> names_asked;
    // What the configuration could not give, for the first screen.
    std::string note;

    // Reads the configuration that belongs to `program_path` (or ends vm,
    // as ProgramConfig::load does) and the definitions it names, and keeps
    // the screen as it is.
    static BrowserSetting start(Console& console, const char* program_path);
    // The setting of an archive opened from the entry `name` of the archive
    // at `outer_archive`, which this setting is of.
    BrowserSetting inner(const std::string& outer_archive, const std::string& name) const;

    // The path the title shows for the archive at `archive`.
    std::string shown_path(const std::string& archive) const;
    // The path part of the title in `room` cells at most, after the kind of
    // `report` (the archive's top_report); an archive opened from another
    // loses the start of its path.
    std::vector<Cell> title_path_cells(const std::string& report, int room, uint8_t attr) const;
};
