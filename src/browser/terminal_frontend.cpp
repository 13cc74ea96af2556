#include "browser/terminal_frontend.h"

#define _XOPEN_SOURCE_EXTENDED 1
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archiver/stop_signals.h"
#include "browser/name_cells.h"
#include "text/out_of_memory.h"

namespace {
// The front end whose terminal a signal must give back.
TerminalFrontend* active_frontend = nullptr;
bool in_full_screen = false;

void leave_full_screen() {
    if (!in_full_screen) return;
    curs_set(1);
    endwin();
    in_full_screen = false;
}

void on_fatal_signal(int sig) {
    leave_full_screen();
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_signal_handlers() {
    // A hangup, SIGTERM or Ctrl+C waits for a command under way to end.
    install_stop_signals(leave_full_screen);
    // The signals of a fault too, so that even a crash gives the terminal back.
    for (int sig : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE}) {
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
    set_out_of_memory_cleanup(leave_full_screen);
}

// PC colour numbers in curses order.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct KeyMapping {
    int curses_key;
    uint8_t ch;
    uint8_t scan;
};
const KeyMapping key_map[] = {
    {KEY_ENTER, 13, 0}, {'\n', 13, 0},       {'\r', 13, 0},       {KEY_BACKSPACE, 8, 0}, {127, 8, 0},
    {KEY_HOME, 0, 71},  {KEY_UP, 0, 72},     {KEY_PPAGE, 0, 73},  {KEY_LEFT, 0, 75},     {KEY_RIGHT, 0, 77},
    {KEY_END, 0, 79},   {KEY_DOWN, 0, 80},   {KEY_NPAGE, 0, 81},  {KEY_IC, 0, 82},       {KEY_DC, 0, 83},
    {KEY_A1, 0, 71},    {KEY_A3, 0, 73},     {KEY_C1, 0, 79},     {KEY_C3, 0, 81},       {KEY_FIND, 0, 71},
    {KEY_SELECT, 0, 79},
};

// Sequences that terminals send for these keys besides those their terminfo
// entry names (tmux and rxvt send "\e[1~" for Home, the Linux console
// "\e[[A" for F1, and so on).
struct ExtraSequence {
    const char* sequence;
    int curses_key;
};
const ExtraSequence extra_sequences[] = {
    {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},    {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},     {"\033OF", KEY_END},
    {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},
    {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},  {"\033[[E", KEY_F(5)},
    // Shift+F1, F3, F5, F6 and F7 as xterm and tmux send them.
    {"\033[1;2P", KEY_F(13)}, {"\033[1;2R", KEY_F(15)}, {"\033[15;2~", KEY_F(17)}, {"\033[17;2~", KEY_F(18)},
    {"\033[18;2~", KEY_F(19)},
    // Ctrl+F3 to Ctrl+F8 likewise.
    {"\033[1;5R", KEY_F(27)}, {"\033[1;5S", KEY_F(28)}, {"\033[15;5~", KEY_F(29)}, {"\033[17;5~", KEY_F(30)},
    {"\033[18;5~", KEY_F(31)}, {"\033[19;5~", KEY_F(32)},
};
}  // namespace

TerminalFrontend::~TerminalFrontend() {
    if (active_frontend == this) {
        leave_full_screen();
        active_frontend = nullptr;
    }
}

bool TerminalFrontend::start() {
    if (failed) return false;
    if (!started) {
        std::setlocale(LC_ALL, "");
        if (!newterm(nullptr, stdout, stdin)) {
            const char* term = std::getenv("TERM");
            std::fprintf(stderr, "vm: cannot use this terminal (TERM=%s)\n", term ? term : "");
            failed = true;
            return false;
        }
        started = true;
        active_frontend = this;
        // A screen laid out for another size is laid out again at once.
        if (COLS != reported.columns || LINES != reported.rows) ungetch(KEY_RESIZE);
        install_signal_handlers();
        set_escdelay(25);
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        for (const ExtraSequence& e : extra_sequences) define_key(e.sequence, e.curses_key);
        if (has_colors() && start_color() == OK) {
            if (COLORS >= 16 && COLOR_PAIRS > 128) {
                color_mode = 16;
                for (int bg = 0; bg < 8; ++bg)
                    for (int fg = 0; fg < 16; ++fg)
                        init_pair(static_cast<short>(1 + bg * 16 + fg),
                                  static_cast<short>(curses_colour[fg & 7] + (fg & 8)), curses_colour[bg]);
            } else if (COLOR_PAIRS >= 64) {
                color_mode = 8;
                for (int i = 1; i < 64; ++i) init_pair(static_cast<short>(i), curses_colour[i % 8], curses_colour[i / 8]);
            }
        }
    } else {
        reset_prog_mode();
    }
    in_full_screen = true;
    drawn_valid = false;
    clearok(curscr, TRUE);
    return true;
}

void TerminalFrontend::suspend() {
    if (in_full_screen && active_frontend == this) leave_full_screen();
}

namespace {
int environment_number(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : otherwise;
}
}  // namespace

// Before full-screen mode starts, the size as ncurses will find it: the
// terminal's, unless LINES and COLUMNS say otherwise.
ScreenSize TerminalFrontend::size() const {
    if (started) return ScreenSize{COLS, LINES};
    ScreenSize found;
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) found = ScreenSize{ws.ws_col, ws.ws_row};
    found = ScreenSize{environment_number("COLUMNS", found.columns), environment_number("LINES", found.rows)};
    reported = found;
    return found;
}

bool TerminalFrontend::key_waiting() {
    if (!in_full_screen) return false;
    nodelay(stdscr, TRUE);
    int ch = getch();
    nodelay(stdscr, FALSE);
    if (ch != ERR) {
        ungetch(ch);
        return true;
    }
    // Input that has ended (or a terminal that went away) does not wait
    // either: the next read says so at once.
    struct pollfd input {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0;
}

// On a terminal of fewer rows than the logical screen the rows at the bottom
// of the list go first, and the key bar always keeps the last row.
int TerminalFrontend::terminal_row(int row) const {
    if (LINES >= view.rows) return row;
    if (row == view.rows - 1) return LINES - 1;
    return row < LINES - 1 ? row : -1;
}

namespace {
// The line-drawing character of the terminal for a box-drawing glyph, for a
// locale that cannot show the glyph itself; 0 for any other.
chtype line_drawing(char32_t c) {
    switch (c) {
    case U'\u2554': case U'\u250C': return ACS_ULCORNER;
    case U'\u2557': case U'\u2510': return ACS_URCORNER;
    case U'\u255A': case U'\u2514': return ACS_LLCORNER;
    case U'\u255D': case U'\u2518': return ACS_LRCORNER;
    case U'\u2550': case U'\u2500': return ACS_HLINE;
    case U'\u2551': case U'\u2502': return ACS_VLINE;
    case U'\u255F': case U'\u251C': return ACS_LTEE;
    case U'\u2562': case U'\u2524': return ACS_RTEE;
    default: return 0;
    }
}

// The cells the terminal gives the character in this locale: -1 when it
// cannot show it.
int terminal_width(char32_t c) { return wcwidth(static_cast<wchar_t>(c)); }
}  // namespace

// Draws one cell; gives the number of columns it took (2 for a wide
// character that the terminal shows as wide).
int TerminalFrontend::put_cell(int row, int column, const Cell& cell) {
    int y = terminal_row(row);
    if (y < 0 || column >= COLS) return 1;
    int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (color_mode == 16) {
        pair = static_cast<short>(1 + bg * 16 + fg);
    } else {
        if (fg & 8) attrs |= A_BOLD;
        if (color_mode == 8)
            pair = static_cast<short>(bg * 8 + (fg & 7));
        else if (bg != 0)
            attrs |= A_REVERSE;
    }
    // The logical screen and the terminal agree on every character's width,
    // or the character gives way to a "?": a row never shifts.
    int wanted = cell.part == CellPart::Left ? 2 : 1;
    char32_t ch = cell.part == CellPart::Right ? U' ' : cell.ch;
    int width = terminal_width(ch);
    if (width != wanted && !(wanted == 2 && width == 1)) {
        if (chtype line = line_drawing(ch)) {
            mvaddch(y, column, line | attrs | COLOR_PAIR(pair));
            return 1;
        }
        // The cut mark has a plain stand-in; anything else is a "?".
        ch = ch == cut_mark ? U'~' : U'?';
        width = 1;
    }
    std::vector<wchar_t> text{static_cast<wchar_t>(ch)};
    if (width > 0)
        for (char32_t m : cell.marks)
            if (m && terminal_width(m) == 0) text.push_back(static_cast<wchar_t>(m));
    text.push_back(0);
    cchar_t c;
    setcchar(&c, text.data(), attrs, pair, nullptr);
    mvadd_wch(y, column, &c);
    return width;
}

void TerminalFrontend::draw(bool everything) {
    if (drawn.size() != wanted.size()) {
        drawn.assign(wanted.size(), Cell{});
        everything = true;
    }
    for (int r = 0; r < view.rows; ++r)
        for (int c = 0; c < view.columns;) {
            size_t i = static_cast<size_t>(r * view.columns + c);
            // The two halves of a wide character are drawn together.
            bool pair = wanted[i].part == CellPart::Left && c + 1 < view.columns &&
                        wanted[i + 1].part == CellPart::Right;
            int span = pair ? 2 : 1;
            bool changed = everything || !drawn_valid || !(drawn[i] == wanted[i]) || (pair && !(drawn[i + 1] == wanted[i + 1]));
            if (changed) {
                Cell lone = wanted[i];
                if (!pair && lone.part != CellPart::Whole) lone = Cell{' ', lone.attr};
                int took = put_cell(r, c, lone);
                if (pair && took < 2) put_cell(r, c + 1, Cell{' ', wanted[i].attr});
                for (int k = 0; k < span; ++k) drawn[i + static_cast<size_t>(k)] = wanted[i + static_cast<size_t>(k)];
            }
            c += span;
        }
    drawn_valid = true;
    curs_set(view.shape == CursorShape::Hidden ? 0 : (view.shape == CursorShape::Solid ? 2 : 1));
    int y = terminal_row(view.cursor_row);
    if (y >= 0) move(y, view.cursor_column < COLS ? view.cursor_column : COLS - 1);
    refresh();
}

void TerminalFrontend::show(const ScreenView& v) {
    bool resumed = !in_full_screen;
    if (!start() && !in_full_screen) return;
    bool resized = v.columns != view.columns || v.rows != view.rows;
    wanted.assign(v.cells, v.cells + v.columns * v.rows);
    view = v;
    view.cells = wanted.data();
    if (resized) erase();
    draw(resumed || resized);
}

bool TerminalFrontend::read_key(KeyStroke& key) {
    if (!in_full_screen && !start()) return false;
    for (;;) {
        // A signal noted during a command ends the wait as a keyboard gone
        // would, so that the command cleans up before vm ends.
        if (list_should_close()) return false;
        int ch = getch();
        if (ch == ERR) {
            if (errno == EINTR) continue;
            return false;
        }
        // An escape followed at once by more bytes is a key sequence that the
        // terminal description does not know: it must not be taken for Esc.
        if (ch == 27) {
            nodelay(stdscr, TRUE);
            bool more = false;
            while (getch() != ERR) more = true;
            nodelay(stdscr, FALSE);
            key = more ? KeyStroke{0, 0} : KeyStroke{27, 0};
            return true;
        }
        if (ch == KEY_RESIZE) {
            erase();
            drawn_valid = false;
            key = KeyStroke{0, 0, true};
            return true;
        }
        if (ch >= KEY_F(1) && ch <= KEY_F(10)) {
            key = KeyStroke{0, static_cast<uint8_t>(59 + ch - KEY_F(1))};
            return true;
        }
        if (ch == KEY_F(11)) {
            key = KeyStroke{0, key::F11};
            return true;
        }
        // Shift+F1 to Shift+F10 come as F13 to F22, as a PC gives them as 84 to 93.
        if (ch >= KEY_F(13) && ch <= KEY_F(22)) {
            key = KeyStroke{0, static_cast<uint8_t>(84 + ch - KEY_F(13))};
            return true;
        }
        // Ctrl+F1 to Ctrl+F10 come as F25 to F34, as a PC gives them as 94 to 103.
        if (ch >= KEY_F(25) && ch <= KEY_F(34)) {
            key = KeyStroke{0, static_cast<uint8_t>(94 + ch - KEY_F(25))};
            return true;
        }
        bool mapped = false;
        for (const KeyMapping& m : key_map)
            if (m.curses_key == ch) {
                key = KeyStroke{m.ch, m.scan};
                mapped = true;
                break;
            }
        if (mapped) return true;
        if (ch > 0 && ch < 256) {
            key = KeyStroke{static_cast<uint8_t>(ch), 0};
            return true;
        }
        // Other special keys come as an unknown extended key.
        key = KeyStroke{0, 0};
        return true;
    }
}
