// Draws box-drawing characters and the browser's colours on the terminal,
// then writes the codes of every key it reads to a log, until "q".
#include <cstdio>
#include <string>

#include "browser/console.h"
#include "browser/terminal_frontend.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log) return 2;
    TerminalFrontend terminal;
    Console console(terminal);
    const char boxes[] = "\xC9\xCD\xBB\xC8\xBC\xBA\xC7\xC4\xB6 \x01\x1b\x7f\xe0";
    console.put_text(0, 0, boxes, sizeof boxes - 1, 0x1B);
    console.put_text(1, 0, "list", 4, 0x1B);
    console.put_text(1, 5, "bar", 3, 0x30);
    console.put_text(1, 9, "header", 6, 0x1E);
    console.put_text(1, 16, "keys", 4, 0x07);
    console.put_text(2, 0, "ready", 5, 0x07);
    console.set_cursor_shape(CursorShape::Hidden);
    // Each key is logged as the PC gives it: a scan code after a 0, a
    // character byte by byte; -2 a resize, -1 a keyboard gone.
    auto note = [&](int code) {
        std::fprintf(log, "%d\n", code);
        std::fflush(log);
        std::string shown = "key " + std::to_string(code) + "    ";
        console.put_text(3, 0, shown.c_str(), static_cast<int>(shown.size()), 0x07);
    };
    for (;;) {
        Key key = console.read_key();
        if (key.gone()) {
            note(-1);
            break;
        }
        if (key.resized()) {
            note(-2);
            continue;
        }
        if (key.kind == Key::Kind::Named) {
            note(0);
            note(key.scan);
            continue;
        }
        for (char c : key.text) note(static_cast<uint8_t>(c));
        if (key.is('q')) break;
    }
    std::fclose(log);
    console.suspend();
    return 0;
}
