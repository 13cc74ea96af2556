// The browser object, its entry list and its screen.
#include "browser/abm.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <string>

#include "archive/report_format.h"
#include "browser/cp437.h"
#include "browser/palette.h"
#include "archiver/message_text.h"
#include "archiver/stop_signals.h"
#include "browser/commands.h"
#include "browser/message_line.h"
#include "browser/name_cells.h"

namespace {
constexpr uint8_t attr_list = Palette::list, attr_bar = Palette::bar, attr_header = Palette::header,
                  attr_key_numbers = Palette::key_numbers, attr_message = Palette::message, attr_marked = Palette::marked,
                  attr_marked_bar = Palette::marked_bar;
const Cell scroll_fill{' ', Palette::list};
constexpr int name_column = 41;  // where the names begin in a row of the usual form

constexpr char title_text[] = " Velmora/2 v0.1 (c) 2026 vm developers ";
static_assert(sizeof title_text - 1 == 39, "the fixed part of the title fills columns 1 to 39");
constexpr char column_header[] = " Original   Packed Ratio   Date   Time   Name";
constexpr char key_bar[] = "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit  ";
static_assert(sizeof key_bar - 1 == 80, "the key bar fills the bottom row of 80 columns");

std::string frame_line(int width, uint8_t left, uint8_t middle, uint8_t right) {
    std::string line(static_cast<size_t>(width), static_cast<char>(middle));
    line.front() = static_cast<char>(left);
    line.back() = static_cast<char>(right);
    return line;
}

}  // namespace

ABM::ABM(Console& c, const char* program, const char* archive) : ABM(BrowserSetting::start(c, program), archive) {}

ABM::ABM(const BrowserSetting& s, const char* archive) : ArcManager(archive), setting(s), console(setting.console) {
    names_asked = setting.names_asked;
    message = setting.note;
    // One password for the archive and those opened from it.
    password = setting.password;
    ask_password = [this](const std::string& note) { return password_prompt.ask(note); };
    reset_selection();
}

CommandOutcome ABM::show_outcome(CommandOutcome outcome) {
    message = outcome.words;
    draw_screen();
    return outcome;
}

std::string ABM::shown_path() const { return setting.shown_path(arc_name.c_str()); }

std::string ABM::entry_name(int32_t index) {
    std::string line;
    size_t name_at = 0;
    entry_line(index, line, name_at);
    std::string name = line.substr(name_at);
    // Commands hand the name over later, when other entries are decoded.
    remember_naming(name);
    return name;
}

std::string& ABM::add_backslash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

void ABM::restore_screen() {
    console.set_cursor_shape(CursorShape::Normal);
    // The screen as it was at the start, unless the terminal changed its size since.
    const std::vector<Cell>& saved = setting.saved_screen;
    if (saved.size() == static_cast<size_t>(console.columns() * console.rows()))
        console.restore_rect(1, 1, console.columns(), console.rows(), saved.data());
    console.suspend();
}

int ABM::run() {
    remove_stale_folders(arc_name.c_str());
    load_list();
    draw_screen();
    if (headers_encrypted) encrypted_listing.list();
    for (;;) {
        show_selection();
        read_while_idle();
        BrowserCommand command = read_command();
        if (command == BrowserCommand::Quit) break;
        carry_out(*this, command);
        if (quit_asked || pending_stop_signal()) break;
    }
    // Leaving an archive opened from another, the outer list is drawn at once.
    if (setting.depth == 0) restore_screen();
    return 1;
}

std::string& ABM::item_report(std::string& buf) {
    buf.clear();
    name_start = static_cast<int32_t>(append_entry_line(buf, reached_entry()));
    // A 7z's times are still being decoded: the date and the time (the 14
    // columns before the two ahead of the name) stay blank until they come.
    constexpr int32_t stamp_width = 14, stamp_end = 2;
    if (times_to_come() && name_start >= stamp_width + stamp_end)
        buf.replace(static_cast<size_t>(name_start - stamp_end - stamp_width), stamp_width, stamp_width, ' ');
    return buf;
}

std::string& ABM::bottom_report(std::string& buf) {
    buf.clear();
    append_screen_totals(buf, shown_total(total_original), shown_total(total_packed), average_ratio(),
                         static_cast<uint32_t>(count), file_word());
    if (encrypted_count > 0) buf += ", " + grouped(encrypted_count) + " encrypted";
    return buf;
}

// Reads one entry into the list, without making its line; false at the end.
bool ABM::read_entry() {
    if (!next_entry()) {
        list_complete = true;
        return false;
    }
    items.add(entry_position, shown_first_byte(*this));
    folders.expect(items.size());
    return true;
}

// The folder index is made when it is first looked at, by a walk of its own
// over the entries the list holds: the flat list costs nothing for it.
void ABM::file_in_folders(FolderIndex& index, size_t to) {
    if (!folder_walk) {
        folder_walk = std::make_unique<ArcBrowser>(arc_name.c_str());
        folder_walk->guess_names = false;
        // A name splits into folders as it does in the list.
        folder_walk->names_asked = folder_page();
        if (const DirectoryListing* listed = archiver_listing()) folder_walk->adopt_listing(*listed);
    }
    while (index.filed() < to && folder_walk->next_entry()) {
        std::string_view name = folder_walk->stored_name();
        index.add(name, folder_walk->folder_page(), folder_walk->original, folder_walk->packed, folder_walk->ratio);
    }
}

int ABM::load_list() {
    blocks.reset();
    bool first_reading = items.empty();
    items.clear();
    if (folder_view.is_open()) {
        reopen_folder = true;
        reopen_path = folders.path(folder_view.folder());
        folder_view.close();
    }
    folders.clear();
    folder_walk.reset();
    marks.clear();
    sorting.list_cleared();
    list_complete = false;
    size_t first_screen = static_cast<size_t>(list_rows());
    // A large 7z: its first rows are shown while the rest of its header is
    // decoded, then the screen once it is (when the list is first read: a
    // command's reading again keeps the bar where it stood).
    if (first_reading && walk_early_entries(first_screen)) {
        while (items.size() < first_screen && read_entry()) {
        }
        list_complete = false;
        paint();
        console.show();
        items.clear();
        folders.clear();
        end_early_entries();
    }
    list_origin = walk_place();
    while (items.size() < first_screen && read_entry()) {
    }
    return 1;
}

void ABM::finish_list() {
    while (!list_complete) read_slice();
}

void ABM::read_slice() {
    using clock = std::chrono::steady_clock;
    auto until = clock::now() + std::chrono::milliseconds(slice_milliseconds);
    auto before = static_cast<int32_t>(items.size());
    CodePage page = names_code_page();
    read_entries(until);
    // Names further on changed the guess: the rows shown read differently.
    if (names_code_page() != page) {
        paint();
        console.show();
        return;
    }
    // Rows of the window that were still empty.
    auto read = static_cast<int32_t>(items.size());
    if (too_small()) return;
    for (int32_t i = std::max(selection.top, before); i <= selection.bottom && i < read; ++i) {
        shown_rows.draw(selection.row_of(i), i);
        if (i == selection.current) shown_rows.paint_bar(selection.row_of(i), true);
    }
    write_totals();
    console.show();
}

void ABM::read_entries(std::chrono::steady_clock::time_point until) {
    if (list_origin) start_blocks();
    if (blocks) {
        // The blocks count from the list's first entry: the walk reads the
        // entries before the first whole one.
        while (items.size() < blocks->first_entry() && read_entry()) {
        }
        BlockReading::Taken taken = list_complete ? BlockReading::Taken::Done : blocks->take(items, until);
        folders.expect(items.size());
        if (taken == BlockReading::Taken::More) return;
        blocks.reset();
        if (taken == BlockReading::Taken::Done) {
            list_complete = true;
            return;
        }
    }
    // The clock is asked once every 1024 entries.
    for (int n = 1; read_entry(); ++n)
        if (n % 1024 == 0 && std::chrono::steady_clock::now() >= until) break;
}

// After the first screen, so that it comes as soon as it did.
void ABM::start_blocks() {
    WalkPlace origin = *list_origin;
    list_origin.reset();
    BlockSettings settings = reading_blocks ? *reading_blocks : block_settings();
    if (list_complete || !::walks_in_blocks(*this, settings)) return;
    auto reading = std::make_unique<BlockReading>(*this, settings, origin, items.size());
    if (reading->start()) blocks = std::move(reading);
}

void ABM::read_while_idle() {
    if (list_complete && !sorting.pending()) return;
    // What is read so far is on the terminal before the next slice is read.
    console.show();
    while ((!list_complete || sorting.pending()) && !console.key_waiting()) {
        if (!list_complete) {
            read_slice();
            continue;
        }
        sort_slice();
        console.show();
    }
}

bool ABM::wait_for_entries(int32_t index) {
    while (!list_complete && static_cast<int64_t>(items.size()) <= index) {
        read_slice();
        if (list_complete || !console.key_waiting()) continue;
        // Esc and F10 quit at once; other keys pressed meanwhile are dropped.
        Key key = console.read_key();
        if (key.gone() || key.is(key::Esc) || key.named(key::F10)) return false;
        if (key.resized()) paint();
    }
    return true;
}

bool ABM::stored_name(int32_t index, std::string& name) {
    name.clear();
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return false;
    std::string_view stored;
    if (!stored_name_at(items.position(static_cast<size_t>(index)), stored)) return false;
    name.assign(stored);
    return true;
}

void ABM::mark_entry(int32_t index, bool on) { mark_commands.mark_entry(index, on); }

void ABM::choose_sort(SortKey key) {
    sorting.choose(key);
    // A short list is sorted at once; a long one says so until it is.
    sort_slice();
    if (sorting.pending() && !too_small()) show_whole_name();
}

void ABM::next_names_code_page() {
    names_asked = next_code_page(names_code_page());
    sorting.names_changed();
    paint();
    sort_slice();
}

void ABM::sort_slice() {
    if (!sorting.pending() || !list_complete) return;
    if (sorting.work(ListSort::Clock::now() + std::chrono::milliseconds(slice_milliseconds))) show_order();
}

bool ABM::wait_for_order() {
    if (!wait_for_entries(std::numeric_limits<int32_t>::max())) return false;
    while (sorting.pending()) {
        sort_slice();
        if (!sorting.pending() || !console.key_waiting()) continue;
        // Esc and F10 quit at once; other keys pressed meanwhile are dropped.
        Key key = console.read_key();
        if (key.gone() || key.is(key::Esc) || key.named(key::F10)) return false;
        if (key.resized()) paint();
    }
    return true;
}

// The bar on the entry or folder it was on, at the same height on the
// screen; after the list was read again, on the row it was on.
void ABM::show_order() {
    ViewRow kept{RowKind::Up, 0};
    int32_t& current = selection.current;
    bool any = current >= 0 && current < shown_count();
    if (any) kept = shown_list().row(static_cast<size_t>(current));
    int32_t height = current - selection.top;
    if (sorting.show() && any) {
        if (kept.kind == RowKind::Entry)
            current = folder_view.is_open() ? folder_view.row_of_entry(static_cast<int32_t>(kept.id))
                                            : flat.row_of_entry(kept.id);
        else
            current = kept.kind == RowKind::Folder ? folder_view.row_of_folder(kept.id) : 0;
        current = std::max(current, 0);
        selection.top = current - height;
    }
    paint();
}

bool ABM::entry_line(int32_t index, std::string& line, size_t& name_at) {
    line.clear();
    name_at = 0;
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return false;
    if (!decode_at(items.position(static_cast<size_t>(index)), line)) {
        line.clear();
        return false;
    }
    name_at = std::min(static_cast<size_t>(std::max(name_start, 0)), line.size());
    return true;
}

bool ABM::too_small() const {
    return console.visible_columns() < least_columns || console.visible_rows() < least_rows;
}

int ABM::name_width() const { return console.columns() - 2 - name_column; }

void ABM::reset_selection() {
    selection.current = selection.previous = selection.top = 0;
    selection.bottom = list_rows() - 1;
}

// Text in a list row, cut at the row's right end: nothing written into a row
// ever reaches the frame.
void ABM::write_row(int row, const char* text, int length) {
    console.put_text(Layout::screen_row(row), Layout::list_left, text, std::clamp(length, 0, console.columns() - 2), attr_list);
}

void ABM::draw_title() {
    int columns = console.columns();
    std::string report;
    top_report(report);
    // The kind is shown in capitals, the path as it is: on this system a path
    // in capitals names another file.
    size_t kind_end = std::min(report.find(": "), report.size());
    for (size_t i = 0; i < kind_end; ++i) report[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(report[i])));
    // The report, right-aligned up to the last column but one; a long path
    // loses its beginning, so that the archive's own name stays, and the
    // help screen has it whole.
    std::vector<Cell> title = cp437_cells(title_text, attr_bar);
    int room = columns - 1 - static_cast<int>(title.size());
    std::vector<Cell> path = setting.title_path_cells(report, room, attr_bar);
    if (static_cast<int>(path.size()) < room) title.resize(title.size() + static_cast<size_t>(room) - path.size(), Cell{' ', attr_bar});
    title.insert(title.end(), path.begin(), path.end());
    title.resize(static_cast<size_t>(columns), Cell{' ', attr_bar});
    if (title[static_cast<size_t>(columns - 1)].part == CellPart::Right) title[static_cast<size_t>(columns - 2)] = Cell{' ', attr_bar};
    if (title[static_cast<size_t>(columns - 1)].part != CellPart::Whole) title.back() = Cell{' ', attr_bar};
    console.put_cells(0, 0, title.data(), columns);
}

void ABM::draw_key_bar() {
    int columns = console.columns(), last = layout().key_bar();
    // The names a message quotes are stored bytes: they read as in the list.
    if (!message.empty() && !message_seen)
        return draw_over_key_bar(console, message_rows(name_as_utf8(message, code_page_of(message)), columns, attr_message),
                                 attr_message);
    std::string bar = key_bar;
    bar.resize(static_cast<size_t>(columns), ' ');
    console.put_text(last, 0, bar.data(), columns, attr_bar);
    // The key numbers, with the blank before each; on a narrow terminal only
    // those of the slots it shows.
    console.put_text(last, 0, "1", 1, attr_key_numbers);
    const char* const key_numbers[] = {" 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", " 10"};
    for (int key = 2; key <= 10; ++key) {
        int at = 8 * (key - 1) - 1, length = key == 10 ? 3 : 2;
        console.put_text(last, at, key_numbers[key - 2], std::min(length, columns - at), attr_key_numbers);
    }
    console.move_to(std::min(75, columns), last + 1);  // after the "10", where writing it left the cursor
}

// The selected entry's whole name, when its row shows it cut: in the bottom
// frame line.
void ABM::show_whole_name() {
    int columns = console.columns(), frame_row = layout().frame_bottom();
    std::vector<Cell> name;
    std::string line;
    size_t name_at = 0;
    if (folder_view.is_open()) {
        name = shown_rows.folder_line(attr_list);
    } else if (entry_line(selected_entry(), line, name_at)) {
        int room = console.columns() - 2 - static_cast<int>(name_at);
        name = name_cells(shown_name(std::string_view(line).substr(name_at)), attr_list);
        if (static_cast<int>(name.size()) <= room) name.clear();
    }
    std::vector<Cell> label = sorting.label(attr_list);
    std::vector<Cell> page = code_page_label(attr_list);
    if (!label.empty() && !page.empty()) label.push_back(Cell{cp437_to_unicode(0xCD), attr_list});
    label.insert(label.end(), page.begin(), page.end());
    std::string frame = frame_line(columns, 0xC8, 0xCD, 0xBC);
    console.put_text(frame_row, 0, frame.data(), columns, attr_list);
    int label_at = columns - 2 - static_cast<int>(label.size());
    if (!label.empty()) console.put_cells(frame_row, label_at, label.data(), static_cast<int>(label.size()));
    if (name.empty()) return;
    std::vector<Cell> row{Cell{' ', attr_list}};
    int room = label.empty() ? columns - 4 : label_at - 3;
    if (static_cast<int>(name.size()) > room) name = fit_cut_middle(name, room, attr_list);
    row.insert(row.end(), name.begin(), name.end());
    row.push_back(Cell{' ', attr_list});
    console.put_cells(frame_row, 1, row.data(), static_cast<int>(row.size()));
}

// The code page of the names, in the bottom frame line, when they are not
// read as the screen always read them (UTF-8, else code page 437 glyphs):
// after the key or an option chose it, or when the guess found another.
std::vector<Cell> ABM::code_page_label(uint8_t attr) const {
    CodePage page = names_code_page();
    if (!names_asked && (page == CodePage::Utf8 || page == CodePage::Cp437)) return {};
    return name_cells(std::string(" ") + code_page_name(page) + " ", attr);
}

// After every command: a message it left is shown; the selection and the
// window stay as they were.
void ABM::draw_screen() {
    if (reopen_folder) reopen_folder_view();
    message_seen = false;
    paint();
}

// The double frame around the list, the line above the totals and the
// column heads.
void ABM::draw_frame() {
    int columns = console.columns(), rows = console.rows();
    console.set_attribute(attr_list);
    console.move_to(1, 2);
    console.write_text(frame_line(columns, 0xC9, 0xCD, 0xBB).c_str());
    console.move_to(1, rows - 1);
    console.write_text(frame_line(columns, 0xC8, 0xCD, 0xBC).c_str());
    for (int row = 3; row <= rows - 2; ++row) {
        console.move_to(1, row);
        console.write_char(static_cast<char>(0xBA));
        console.move_to(columns, row);
        console.write_char(static_cast<char>(0xBA));
    }
    console.move_to(1, rows - 3);
    console.write_text(frame_line(columns, 0xC7, 0xC4, 0xB6).c_str());
    console.set_attribute(attr_header);
    console.move_to(2, 3);
    std::string header = column_header;
    header.resize(static_cast<size_t>(columns - 3), ' ');
    console.write_text(header.c_str());
}

void ABM::paint() {
    int columns = console.columns(), rows = console.rows();
    int32_t count = shown_count();
    selection.keep_in_window(count, list_rows());
    selection.previous = selection.current;

    console.set_cursor_shape(CursorShape::Hidden);
    console.set_window(1, 1, columns, rows);
    if (too_small()) {
        console.set_attribute(0x07);
        console.clear_window();
        std::string ask =
            "Please make the terminal at least " + std::to_string(least_columns) + " x " + std::to_string(least_rows);
        console.put_text(0, 0, ask.data(), std::min(static_cast<int>(ask.size()), columns), 0x07);
        return;
    }
    console.set_attribute(attr_list);
    console.clear_window();
    draw_title();

    draw_frame();

    for (int32_t i = selection.top; i < count && i <= selection.bottom; ++i) shown_rows.draw(selection.row_of(i), i);
    // An empty list has no bar.
    if (count > 0) shown_rows.paint_bar(selection.row_of(selection.current), true);
    write_totals();
    show_whole_name();
    // Last: a message of two rows stands over the bottom frame line too.
    draw_key_bar();
}

// The totals; while the directory is still being read, the count so far.
void ABM::write_totals() {
    std::string report;
    bottom_report(report);
    shown_rows.add_view_totals(report);
    if (!list_complete) report += " so far, reading...";
    if (list_complete && damaged_at != not_damaged) {
        std::string at = std::to_string(damaged_at);
        // The short form when the long one would not fit the row.
        // A tar inside a compressed stream is placed by its unpacked bytes.
        std::string notice = "  damaged at byte " + at + (damage_in_stream ? " of the unpacked stream" : "");
        if (report.size() + notice.size() > static_cast<size_t>(console.columns() - 2))
            notice = " damaged at " + at + (damage_in_stream ? " unpacked" : "");
        report += notice;
    }
    if (list_complete && headers_encrypted && !listed_by_its_archiver())
        report += has_list_command() ? "  headers encrypted (Enter)" : "  headers encrypted";
    report.resize(static_cast<size_t>(console.columns() - 2), ' ');
    write_row(layout().list_rows() + 1, report.c_str(), static_cast<int>(report.size()));
}

// Moves the bar, scrolling the rows that stay on screen and drawing only
// the ones that come into the window.
void ABM::show_selection() {
    if (!selection.moved() || too_small()) return;
    int32_t old_top = selection.top, old_bottom = selection.bottom;
    selection.keep_in_window(shown_count(), list_rows());
    Layout at = layout();
    int list_top = Layout::list_top, list_left = Layout::list_left;
    int list_bottom = Layout::screen_row(at.list_rows() - 1), list_right = at.list_right();
    if (selection.top > old_top) {
        console.scroll_up(list_top, list_left, list_bottom, list_right, selection.top - old_top, scroll_fill);
        for (int32_t i = std::max(old_bottom, selection.top); i <= selection.bottom; ++i) shown_rows.draw(selection.row_of(i), i);
    } else if (selection.top < old_top) {
        console.scroll_down(list_top, list_left, list_bottom, list_right, old_top - selection.top, scroll_fill);
        for (int32_t i = selection.top; i <= std::min(old_top, selection.bottom); ++i) shown_rows.draw(selection.row_of(i), i);
    }
    shown_rows.paint_bar(selection.row_of(selection.previous), false);
    shown_rows.paint_bar(selection.row_of(selection.current), true);
    selection.previous = selection.current;
    show_whole_name();
}

BrowserCommand ABM::read_command() {
    Key key = console.read_key();
    // The message stays on the screen until the next key.
    if (!message.empty() && !message_seen) {
        message_seen = true;
        if (!too_small()) {
            draw_key_bar();
            show_whole_name();  // the row above the key bar, which a long message took
        }
    }
    // A keyboard that cannot be read (the terminal went away) ends the run.
    if (key.gone()) return BrowserCommand::Quit;
    if (key.resized()) {
        paint();
        return BrowserCommand::None;
    }
    const KeyBinding* binding = find_binding(key);
    if (too_small()) return binding && binding->command == BrowserCommand::Quit ? BrowserCommand::Quit : BrowserCommand::None;
    if (!binding) {
        if (key.kind == Key::Kind::Char && !find.first_letter(key.ch)) return BrowserCommand::Quit;
        return BrowserCommand::None;
    }
    if (binding->command == BrowserCommand::Help) return BrowserCommand::Help;
    if (binding->command == BrowserCommand::Back && !navigation.leave_folder())
        return setting.depth > 0 ? BrowserCommand::Quit : BrowserCommand::None;
    if (binding->command == BrowserCommand::Back) return BrowserCommand::None;
    // On an empty list only Quit, Help, Add and Test do anything, and
    // Enter where the directory waits for its password.
    if (items.empty() && (binding->command == BrowserCommand::Add || binding->command == BrowserCommand::Test))
        return binding->command;
    if (items.empty() && binding->command == BrowserCommand::View && headers_encrypted && !listed_by_its_archiver())
        return binding->command;
    if (items.empty()) return binding->command == BrowserCommand::Quit ? BrowserCommand::Quit : BrowserCommand::None;
    if (binding->command == BrowserCommand::Sort) {
        choose_sort(Sorting::key_for(binding->code));
        return BrowserCommand::None;
    }
    BrowserCommand handled = BrowserCommand::None;
    if (view_key(*binding, handled)) return handled;
    if (!wait_for_move(binding->movement)) return BrowserCommand::Quit;
    selection.move(binding->movement, shown_count(), list_rows());
    return binding->command;
}

// Down past the entries read so far, PgDn and End wait for the reading.
bool ABM::wait_for_move(Movement movement) {
    switch (movement) {
    case Movement::Down: return wait_for_entries(selection.current + 1);
    case Movement::PageDown: return wait_for_entries(selection.current + list_rows());
    case Movement::Last: return wait_for_entries(std::numeric_limits<int32_t>::max());
    default: return true;
    }
}

int32_t ABM::shown_count() const { return static_cast<int32_t>(shown_list().size()); }

int32_t ABM::selected_entry() const {
    if (selection.current < 0 || selection.current >= shown_count()) return -1;
    ViewRow row = shown_list().row(static_cast<size_t>(selection.current));
    return row.kind == RowKind::Entry ? static_cast<int32_t>(row.id) : -1;
}

void ABM::open_folder(uint32_t folder) {
    sorting.show_folder(folder);
    selection.current = 0;
    selection.top = 0;
}

void ABM::reopen_folder_view() {
    reopen_folder = false;
    if (!wait_for_order()) {
        quit_asked = true;
        return;
    }
    // The folder again, or the nearest one above it that is still there.
    sorting.show_folder(folders.find(reopen_path));
}

// The keys of the folder view, Find and the marks, handed to their parts;
// false when the key is left to the usual handling.  `result` says whether
// to quit.
bool ABM::view_key(const KeyBinding& binding, BrowserCommand& result) {
    result = BrowserCommand::None;
    auto done = [&](bool going_on) {
        if (!going_on) result = BrowserCommand::Quit;
        return true;
    };
    switch (binding.command) {
    case BrowserCommand::Folders: return done(navigation.toggle_folders());
    case BrowserCommand::Find: return done(find.find_name(false));
    case BrowserCommand::FindBack: return done(find.find_name(true));
    case BrowserCommand::MarkPattern: return done(mark_commands.mark_by_pattern(true));
    case BrowserCommand::UnmarkPattern: return done(mark_commands.mark_by_pattern(false));
    case BrowserCommand::InvertMarks: return done(mark_commands.invert_marks());
    case BrowserCommand::Mark: return done(mark_commands.toggle_and_step());
    default: break;
    }
    if (!folder_view.is_open()) return false;
    if (navigation.folder_key(binding)) return true;
    // A folder row stands for its entries; the ".." row for none.
    if ((binding.command == BrowserCommand::Unpack || binding.command == BrowserCommand::Delete) &&
        targets.command_targets().empty()) {
        message = std::string(binding.command == BrowserCommand::Unpack ? "Unpack" : "Delete") +
                  ": the .. row stands for no entry; nothing was run";
        message_seen = false;
        draw_key_bar();
        return true;
    }
    return false;
}

bool ABM::read_prompt_key(Key& key) {
    key = console.read_key();
    if (key.gone()) return false;
    if (key.resized()) paint();
    return true;
}

void ABM::show_help() {
    help.show();
    paint();
}

Answer ABM::ask(const Question& question, const std::string& subject, const std::string& file_name) {
    return question_line.ask(question, subject, file_name);
}
