// The full-screen archive browser: the entry list on a screen of at least
// 80 x 25 cells, the selection bar, and the View, Unpack and Delete commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "browser/console.h"
#include "browser/keys.h"
#include "browser/entry_list.h"
#include "text/str.h"

class ABM : public ArcManager {
public:
    ABM(Console& console, const char* program_path, const char* archive_path);
    ~ABM() override = default;

    std::string& item_report(std::string& buf) override;
    std::string& bottom_report(std::string& buf) override;

    // Starts the list afresh from where the walk stands: reads the entries
    // of the first screen; the rest are read while no key is waiting.
    int load_list();
    // Reads the rest of the directory at once: for tests and benchmarks.
    void finish_list();
    void draw_screen();
    void write_row(int row, const char* text, int length);
    void paint_bar(int row, bool selected);

    int row_of(int32_t index) const;
    void show_selection();
    BrowserCommand read_command();

    int run();
    void restore_screen();
    // The stored name of an entry, read again from its header.
    std::string entry_name(int32_t index);
    // An entry's screen line and where its name begins in it, read again
    // from its header; false (and an empty line) when it cannot be read.
    bool entry_line(int32_t index, std::string& line, size_t& name_at);
    static std::string& add_backslash(std::string& path);

    // F9: the names read in the next code page, the selection kept.
    void next_names_code_page();

    // Draws the help screen and waits for a key; the list comes back as it was.
    void show_help();

    // The screen's shape, from the console's size.
    int list_rows() const { return console.rows() - 7; }
    int name_width() const;  // cells for a name in a row of the usual form

    int32_t current = 0;
    int32_t previous = 0;
    int32_t top = 0;
    int32_t bottom = 17;
    std::vector<Cell> saved_screen;
    EntryList items;
    // Said on the screen until the next key: what a command could not do.
    std::string message;
    bool list_complete = true;  // the directory has been read to its end
    // How long one slice of reading goes on before the keyboard is asked
    // again: short enough to answer a key within 50 ms.
    int slice_milliseconds = 15;

private:
    void reset_selection();
    bool read_entry();
    // Reads entries for about slice_milliseconds (1024 at least), then
    // shows what came.
    void read_slice();
    // Reads while no key is waiting, until the directory ends.
    void read_while_idle();
    // Reads until entry `index` is there or the directory ends, the count
    // moving on the screen; false when Esc or F10 asked to quit meanwhile.
    bool wait_for_entries(int32_t index);
    void write_totals();
    // Draws the whole screen for the selection as it stands.
    void paint();
    void draw_title();
    void draw_key_bar();
    void show_whole_name();
    std::vector<Cell> code_page_label(uint8_t attr) const;
    void write_item(int row, int32_t index);
    bool first_character_search(int key);
    void view();
    void unpack();
    void remove_entry();

    Console& console;
    int32_t name_start = 0;     // of the line item_report made last
    bool format_lines = true;  // false while the list is read: only positions are kept
    bool message_seen = false;  // a key came since the message was drawn
};

// A name that stays inside the folder it is extracted into: relative, and
// without a ".." component.
bool stays_inside(const std::string& name, CodePage page = CodePage::Cp437);
