// The password prompt over the key bar: what is typed goes straight into a
// Password (never into a string of the screen) and shows as one '*' a
// character; Backspace takes one back, Enter gives it, Esc cancels.
#include <cstring>

#include "archiver/message_text.h"
#include "browser/abm.h"
#include "browser/progress_line.h"
#include "browser/prompt_line.h"

namespace {
// One '*' for each character typed.
std::string stars(const Password& typed) {
    std::string shown;
    for (char c : typed.bytes())
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) shown += '*';
    return shown;
}
}  // namespace

bool ABM::ask_for_password(const std::string& note) {
    ProgressLine::ScreenBack screen_back;
    paint();
    PromptLine line("Password: ");
    Password typed;
    bool given = false;
    for (;;) {
        line.text = stars(typed);
        line.note = !note.empty() ? note : "Enter: go on  Esc: cancel";
        if (typed.size() == Password::capacity) line.note = "no more fits";
        line.draw(console);
        Key key;
        if (!read_prompt_key(key)) break;
        if (key.resized()) continue;
        bool enter = key.is(key::Enter), cancel = key.is(key::Esc) || key.named(key::F10);
        if (key.is(key::Backspace) || key.is(key::Rubout)) typed.take_back();
        else if (!enter && !cancel && key.kind == Key::Kind::Char && key.ch >= 32) typed.append(key.text);
        // The key's own copy of the character goes too.
        explicit_bzero(key.text.data(), key.text.size());
        if (cancel) break;
        if (enter && typed.held()) {
            password->take_from(typed);
            given = true;
            break;
        }
    }
    draw_key_bar();
    console.show();
    return given;
}

bool ABM::any_encrypted(const std::vector<int32_t>& indexes) {
    // The archiver needs the password to read the directory, for any entry.
    if (listed_by_its_archiver()) return true;
    if (encrypted_count == 0) return false;
    Entry entry;
    for (int32_t i : indexes)
        if (entry_at(items.position(static_cast<size_t>(i)), entry) && entry.has(EntryFlag::entry_encrypted)) return true;
    return false;
}

void ABM::forget_password() {
    message = password->held() ? "The password is forgotten" : "No password is held";
    password->forget();
    draw_screen();
}
