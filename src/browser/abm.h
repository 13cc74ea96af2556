// The full-screen archive browser: the entry list on an 80 x 25 screen, the
// selection bar, and the View, Unpack and Delete commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "browser/console.h"
#include "browser/keys.h"
#include "browser/line_store.h"
#include "text/str.h"

class ABM : public ArcManager {
public:
    ABM(Console& console, const char* program_path, const char* archive_path);
    ~ABM() override = default;

    std::string& item_report(std::string& buf) override;
    std::string& bottom_report(std::string& buf) override;

    int load_list();
    void draw_screen();
    void write_row(int row, const char* text, int length);
    void paint_bar(int row, bool selected);

    int row_of(int32_t index) const;
    void show_selection();
    BrowserCommand read_command();

    int run();
    void restore_screen();
    // The stored name of an entry, kept beside its line: a wide value pushes
    // the name to the right in the line.
    std::string entry_name(int32_t index) const;
    static std::string& add_backslash(std::string& path);

    int32_t current = 0;
    int32_t previous = 0;
    int32_t top = 0;
    int32_t bottom = 17;
    std::vector<uint8_t> saved_screen;
    LineStore items;
    // Said on the screen until the next key: what a command could not do.
    std::string message;

private:
    void reset_selection();
    void write_item(int row, int32_t index);
    void first_character_search(int key);
    void view();
    void unpack();
    void remove_entry();

    Console& console;
    int32_t name_start = 0;  // of the line item_report made last
};

// A name that stays inside the folder it is extracted into: relative, and
// without a ".." component.
bool stays_inside(const std::string& name);
