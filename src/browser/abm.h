// The full-screen archive browser: the entry list on a screen of at least
// 80 x 25 cells, the selection bar, and the View, Unpack and Delete commands.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "browser/console.h"
#include "browser/keys.h"
#include "browser/layout.h"
#include "browser/entry_list.h"
#include "browser/flat_list.h"
#include "browser/folder_index.h"
#include "browser/folder_view.h"
#include "browser/marks.h"
#include "browser/question.h"
#include "browser/sorting.h"
#include "text/str.h"

class ABM : public ArcManager {
public:
    ABM(Console& console, const char* program_path, const char* archive_path);
    // An archive opened from an entry of `outer` (its file extracted at
    // `archive_path`): the same console, configuration and definitions.
    ABM(ABM& outer, const char* archive_path, const std::string& entry_name);
    ~ABM() override = default;

    // The entry's screen line: its figures, then its stored name.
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
    // The one place that sets the window for the selection: `current`
    // within the list and the window, and the window full where the entries
    // allow.  paint() and show_selection() call it, so whatever moves the
    // selection or changes the list only has to call one of those.
    void keep_selection_in_window();
    // The terminal is smaller than the layout allows: a line asks for a
    // larger one, and only Quit and a resize do anything.
    bool too_small() const;
    void show_selection();
    BrowserCommand read_command();

    int run();
    void restore_screen();
    // The stored name of an entry, read again from its header.
    std::string entry_name(int32_t index);
    // A row of the folder view as the list read again finds it: by its
    // entry's name or its folder's path.
    struct RowName {
        RowKind kind = RowKind::Up;
        std::string name;
    };
    // The row the bar is on, or the next one that stays when those entries
    // go (else the one before); only in the folder view.
    RowName row_left_after(const std::vector<int32_t>& going);
    // Where that row is now; 0 when it is not there.
    int32_t row_named(const RowName& kept);
    // Asks before a Delete, naming what goes; true when the user said delete.
    bool delete_asked(const std::vector<int32_t>& targets);
    // What a message adds for files named by their stored bytes.
    std::string stored_bytes_note(bool many) const;
    // An entry's screen line and where its name begins in it, read again
    // from its header; false (and an empty line) when it cannot be read.
    bool entry_line(int32_t index, std::string& line, size_t& name_at);
    static std::string& add_backslash(std::string& path);

    // F9: the names read in the next code page, the selection kept.
    void next_names_code_page();

    // Ctrl+F3 to Ctrl+F8: the list in another order, or the one shown
    // reversed (the same key again); the bar stays on its entry.  The order
    // is made once the directory is read, in slices between the keys.
    void choose_sort(SortKey key);
    // Reads the rest of the directory and puts it in the order chosen;
    // false when Esc or F10 asked to quit meanwhile.
    bool wait_for_order();

    // Draws the help screen and waits for a key; the list comes back as it was.
    void show_help();

    // The entries Unpack and Delete act on, as indexes in archive order: the
    // marked ones when any are, else all below the selected folder row, else
    // the selected entry.
    std::vector<int32_t> command_targets();
    // The stored path of the folder shown ("" for the top, else ending in
    // "/"): Unpack of many keeps the paths below it.
    std::string shown_folder() const;
    // Asks the question over the key bar and waits for its answer.
    // NAME in a choice stands for `file_name` (the file a choice would make).
    Answer ask(const Question& question, const std::string& subject, const std::string& file_name = "");
    // The selected entry fits in the free space of the view directory, and
    // is within the view limit or the user says to view it anyway; false,
    // with a message when it does not fit.
    bool view_fits(const std::string& name, const std::string& dir);

    // The screen's shape, from the console's size.
    Layout layout() const { return Layout{console.columns(), console.rows()}; }
    int list_rows() const { return layout().list_rows(); }
    int name_width() const;  // cells for a name in a row of the usual form

    // The entry the selected row shows; -1 on a folder row, the ".." row or
    // an empty list.
    int32_t selected_entry() const;
    // The rows of the list shown: the flat list's entries, or the folder's rows.
    int32_t shown_count() const;
    // 0 for the archive vm was started on; one more for each archive opened
    // from an entry of the one before.
    int depth = 0;
    // The title's path: the outermost archive's, then the entry names that
    // led here.
    std::vector<std::string> nested_path;
    // Those joined by " › ".
    std::string shown_path() const;

    int32_t current = 0;
    int32_t previous = 0;
    int32_t top = 0;
    int32_t bottom = 17;
    std::vector<Cell> saved_screen;
    EntryList items;
    // Said on the screen until the next key: what a command could not do.
    std::string message;
    FolderIndex folders{[this](FolderIndex& index, size_t to) { file_in_folders(index, to); }};
    Marks marks{folders};
    FolderView folder_view;  // closed: the flat list
    FlatList flat{items};
    // The list the screen shows: the folder view when it is open, else the flat list.
    const ListModel& shown_list() const {
        return folder_view.is_open() ? static_cast<const ListModel&>(folder_view) : flat;
    }
    Sorting sorting{*this, items, flat, folders, folder_view};
    bool list_complete = true;  // the directory has been read to its end
    // How long one slice of reading goes on before the keyboard is asked
    // again: short enough to answer a key within 50 ms.
    int slice_milliseconds = 15;
    // How long a command runs before its progress line shows; the line reads
    // the keys typed meanwhile.
    std::chrono::milliseconds progress_delay{500};

private:
    void reset_selection();
    bool read_entry();
    void file_in_folders(FolderIndex& index, size_t to);
    std::unique_ptr<ArcBrowser> folder_walk;  // see file_in_folders
    // Reads entries for about slice_milliseconds (1024 at least), then
    // shows what came.
    void read_slice();
    // Reads while no key is waiting, until the directory ends, then sorts it.
    void read_while_idle();
    // A slice of the sort chosen, once the directory is read; the order is
    // shown when it is done.
    void sort_slice();
    // The new order, the bar kept on its entry (or its row).
    void show_order();
    // The list is there up to that row, in the order chosen.
    bool wait_for_row(int32_t row) { return sorting.pending() ? wait_for_order() : wait_for_entries(row); }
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
    bool first_character_search(char32_t typed);
    // The folder view, find and the marks (view_rows.cpp, find.cpp).
    bool view_key(const KeyBinding& binding, BrowserCommand& result);
    bool stored_name(int32_t index, std::string& name);
    bool row_name(int32_t row, std::string& name);
    // The next key for a prompt line; false when the keyboard is gone.  A
    // resize is painted and comes as the key it is.
    bool read_prompt_key(Key& key);
    static std::string last_shown_part(const std::string& shown);
    bool row_marked(int32_t row) const;
    void show_mark(int row);
    void write_view_row(int row, int32_t index);
    std::vector<Cell> folder_line(uint8_t attr);
    void add_view_totals(std::string& report);
    void open_folder(uint32_t folder);
    // Shows the folder above the one shown; false when there is none.
    bool leave_folder();
    bool toggle_folders();
    void reopen_folder_view();
    // Marks or unmarks the entry, with the sizes read from it.
    void mark_entry(int32_t index, bool on);
    void toggle_mark();
    bool mark_by_pattern(bool on);
    bool invert_marks();
    bool find_name(bool backward);
    bool row_shows(int32_t row, const std::u32string& text, std::string& name);
    void view();
    // The password prompt (password_prompt.cpp): asks, with `note` beside
    // it, and keeps what is typed; false when Esc cancelled.
    bool ask_for_password(const std::string& note);
    // Lists an archive whose headers are encrypted through its archiver,
    // the password asked for first (encrypted_listing.cpp).
    void list_locked_directory();
    // Delete and Add of an archive listed so are refused: true, with the message.
    bool refuse_change_unchecked(const char* command);
    // One of the entries has encrypted data, or the directory is encrypted.
    bool any_encrypted(const std::vector<int32_t>& indexes);
    // F11: the password held is wiped.
    void forget_password();
    // View's turn when the extracted file at `path` is an archive vm knows:
    // browses it until it is left, then shows this list as it was; false,
    // with the file where it was, for any other file.
    bool view_nested(const std::string& path, const std::string& name);
    // Delete inside an archive opened from another is not offered: true,
    // with the message, there.
    bool refuse_nested_delete();
    // The path part of the title in `room` cells at most (an archive opened
    // from another loses the start of its path).
    std::vector<Cell> title_path_cells(const std::string& report, int room, uint8_t attr) const;
    // Unpack into the current directory ("."), or into a folder given by its path.
    void unpack(const std::string& destination = ".");
    // Shift+F5 and Shift+F6: the folder asked for on a prompt line first.
    void unpack_to(bool whole);
    // The folder, absolute, that the user named (and that is there, made
    // after a question when it was not); false, with a message, when none.
    bool ask_destination(std::string& destination);
    void remove_entry();
    // Unpack of the indexes' entries with their paths below `strip`, into
    // `destination`; `where` names that for the message.
    void unpack_many(const std::vector<int32_t>& indexes, const std::string& strip, const std::string& destination,
                     const std::string& where);
    void unpack_all();
    // Shift+F1: the names typed go into the folder shown (add_command.cpp).
    void add_files();
    // The bar on the row that shows the entry of that stored name, or leads to it.
    void select_stored(const std::string& stored);
    // Shift+F3: the kind's test, its result on a screen of its own, the
    // bad entries marked (test_command.cpp).
    void test_archive_shown();
    void show_test_result(const TestReport& report);
    void remove_many(const std::vector<int32_t>& indexes);

    Console& console;
    int32_t name_start = 0;     // of the line item_report made last
    bool message_seen = false;  // a key came since the message was drawn
    bool reopen_folder = false;  // the list was read again with a folder open
    std::string reopen_path;
    std::string last_find;
    bool quit_asked = false;    // Esc or F10 came while a command read the list
};

// A name that stays inside the folder it is extracted into: relative, and
// without a ".." component.
bool stays_inside(const std::string& name, CodePage page = CodePage::Cp437);
