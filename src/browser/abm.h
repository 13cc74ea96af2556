// The full-screen archive browser: the entry list on a screen of at least
// 80 x 25 cells and the selection bar.  The commands are parts of their own
// (view_command.h, unpack_command.h, delete_command.h, ...), which the
// browser owns and which call its public members; commands.h says which
// part a command goes to.  So are the list's own keys and drawing
// (list_rows.h, find.h, mark_commands.h, folder_navigation.h, ...).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archiver/arc_manager.h"
#include "archiver/command_outcome.h"
#include "browser/add_command.h"
#include "browser/block_reading.h"
#include "browser/browser_setting.h"
#include "browser/command_targets.h"
#include "browser/console.h"
#include "browser/delete_command.h"
#include "browser/encrypted_listing.h"
#include "browser/find.h"
#include "browser/keys.h"
#include "browser/layout.h"
#include "browser/entry_list.h"
#include "browser/flat_list.h"
#include "browser/folder_index.h"
#include "browser/folder_navigation.h"
#include "browser/folder_view.h"
#include "browser/help_screen.h"
#include "browser/list_rows.h"
#include "browser/mark_commands.h"
#include "browser/marks.h"
#include "browser/password_prompt.h"
#include "browser/question.h"
#include "browser/question_line.h"
#include "browser/selection.h"
#include "browser/sorting.h"
#include "browser/test_command.h"
#include "browser/unpack_command.h"
#include "browser/unpack_to.h"
#include "browser/view_command.h"
#include "text/str.h"

class ABM : public ArcManager {
public:
    // The archive vm was started with: the configuration and definitions
    // that belong to `program_path` are read first.
    ABM(Console& console, const char* program_path, const char* archive_path);
    // An archive in the setting given: the one vm was started with, or one
    // opened from an entry of another (see BrowserSetting::inner).
    ABM(const BrowserSetting& setting, const char* archive_path);
    ~ABM() override = default;
    ABM(const ABM&) = delete;
    ABM& operator=(const ABM&) = delete;

    BrowserSetting setting;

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

    // The terminal is smaller than the layout allows: a line asks for a
    // larger one, and only Quit and a resize do anything.
    bool too_small() const;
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

    // Ctrl+F3 to Ctrl+F8: the list in another order, or the one shown
    // reversed (the same key again); the bar stays on its entry.  The order
    // is made once the directory is read, in slices between the keys.
    void choose_sort(SortKey key);
    // Reads the rest of the directory and puts it in the order chosen;
    // false when Esc or F10 asked to quit meanwhile.
    bool wait_for_order();

    // Draws the help screen and waits for a key; the list comes back as it was.
    void show_help();

    // Asks the question over the key bar and waits for its answer.
    // NAME in a choice stands for `file_name` (the file a choice would make).
    Answer ask(const Question& question, const std::string& subject, const std::string& file_name = "");

    // The screen's shape, from the console's size.
    Layout layout() const { return Layout{console.columns(), console.rows()}; }
    int list_rows() const { return layout().list_rows(); }
    int name_width() const;  // cells for a name in a row of the usual form

    // The entry the selected row shows; -1 on a folder row, the ".." row or
    // an empty list.
    int32_t selected_entry() const;
    // The rows of the list shown: the flat list's entries, or the folder's rows.
    int32_t shown_count() const;
    // The title's path: the outermost archive's, then the entry names that
    // led here, joined by " › ".
    std::string shown_path() const;

    // The bar and the window; paint() and show_selection() keep it in the
    // list, so whatever moves it or changes the list only calls one of those.
    Selection selection;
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
    // How the rest of the list is read in blocks on other threads; unset,
    // as block_settings() says when the first screen is read.
    std::optional<BlockSettings> reading_blocks;
    // How long a command runs before its progress line shows; the line reads
    // the keys typed meanwhile.
    std::chrono::milliseconds progress_delay{500};

    // What the command parts below ask of the list.

    // A command's last step: the outcome's words become the message, and
    // the screen is drawn.
    CommandOutcome show_outcome(CommandOutcome outcome);
    void reset_selection();
    // Reads until entry `index` is there or the directory ends, the count
    // moving on the screen; false when Esc or F10 asked to quit meanwhile.
    bool wait_for_entries(int32_t index);
    // The list is there up to that row, in the order chosen.
    bool wait_for_row(int32_t row) { return sorting.pending() ? wait_for_order() : wait_for_entries(row); }
    // Draws the whole screen for the selection as it stands.
    void paint();
    void draw_key_bar();
    // The stored name of the entry at that index, read again from its header.
    bool stored_name(int32_t index, std::string& name);
    // The next key for a prompt line; false when the keyboard is gone.  A
    // resize is painted and comes as the key it is.
    bool read_prompt_key(Key& key);
    void open_folder(uint32_t folder);
    void reopen_folder_view();
    // Marks or unmarks the entry, with the sizes read from it.
    void mark_entry(int32_t index, bool on);
    Console& console;
    bool reopen_folder = false;  // the list was read again with a folder open
    bool quit_asked = false;    // Esc or F10 came while a command read the list

    // What the list's own parts ask of it besides.
    void write_totals();
    using ArcBrowser::packed_sums;
    using ArcBrowser::shown_total;

    // The parts of the list: its rows, Find, the marks, the folder keys,
    // the help and the question line, each in the file of its name.  The
    // list's keys are handed to them from read_command().
    ListRows shown_rows{*this};
    Find find{*this};
    MarkCommands mark_commands{*this};
    FolderNavigation navigation{*this};
    HelpScreen help{*this};
    QuestionLine question_line{*this};

    // The parts that carry out the commands, each in the file of its name.
    CommandTargets targets{*this};
    PasswordPrompt password_prompt{*this};
    EncryptedListing encrypted_listing{*this};
    ViewCommand view_command{*this};
    UnpackCommand unpack_command{*this};
    UnpackTo unpack_to{*this, unpack_command};
    DeleteCommand delete_command{*this};
    AddCommand add_command{*this};
    TestCommand test_command{*this};

private:
    bool read_entry();
    void file_in_folders(FolderIndex& index, size_t to);
    std::unique_ptr<ArcBrowser> folder_walk;  // see file_in_folders
    // Reads entries for about slice_milliseconds (1024 at least), then
    // shows what came.
    void read_slice();
    // Reads entries until `until`: those of the blocks walked on other
    // threads, where the archive is read so, else with the walk.
    void read_entries(std::chrono::steady_clock::time_point until);
    void start_blocks();
    // Where the walk stood when the list was started afresh, until the
    // first slice starts the blocks (or finds that they cannot be).
    std::optional<WalkPlace> list_origin;
    std::unique_ptr<BlockReading> blocks;
    // Reads while no key is waiting, until the directory ends, then sorts it.
    void read_while_idle();
    // A slice of the sort chosen, once the directory is read; the order is
    // shown when it is done.
    void sort_slice();
    // The new order, the bar kept on its entry (or its row).
    void show_order();
    void draw_title();
    void draw_frame();
    void show_whole_name();
    std::vector<Cell> code_page_label(uint8_t attr) const;
    // False when Esc or F10 asked to quit while the list was read for the move.
    bool wait_for_move(Movement movement);
    // The keys of the folder view, Find and the marks, handed to their parts.
    bool view_key(const KeyBinding& binding, BrowserCommand& result);

    int32_t name_start = 0;     // of the line item_report made last
    bool message_seen = false;  // a key came since the message was drawn
    std::string reopen_path;
};
