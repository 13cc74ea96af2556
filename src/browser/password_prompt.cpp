// The password prompt and F11.
#include "browser/password_prompt.h"

#include <cstring>

#include "archiver/message_text.h"
#include "browser/abm.h"
#include "browser/progress_line.h"
#include "browser/prompt_line.h"

namespace {
// One '*' for each character typed.
std::string stars(const Password& typed) {
    // UTF-8 continuation bytes are skipped, so a character of two bytes shows one star.
    std::string shown;
    for (char c : typed.bytes())
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) shown += '*';
    return shown;
}
}  // namespace

bool PasswordPrompt::ask(const std::string& note) {
    // A command under a ProgressLine may have standard output turned away from the screen. This
    // brings it back for the prompt and, being declared first, lasts until the final redraw is
    // shown.
    ProgressLine::ScreenBack screen_back;
    abm.paint();
    PromptLine line("Password: ");
    Password typed;
    bool given = false;
    for (;;) {
        line.text = stars(typed);
        line.note = !note.empty() ? note : "Enter: go on  Esc: cancel";
        if (typed.size() == Password::capacity) line.note = "no more fits";
        line.draw(abm.console);
        Key key;
        if (!abm.read_prompt_key(key)) break;
        // The next turn of the loop draws the line again at the new size.
        if (key.resized()) continue;
        bool enter = key.is(key::Enter), cancel = key.is(key::Esc) || key.named(key::F10);
        if (key.is(key::Backspace) || key.is(key::Rubout)) typed.take_back();
        else if (!enter && !cancel && key.kind == Key::Kind::Char && key.ch >= 32) typed.append(key.text);
        // The key's own copy of the character goes too.
        explicit_bzero(key.text.data(), key.text.size());
        // Leaves only after the key's text is wiped. Enter with nothing typed does not leave: the
        // prompt goes on.
        if (cancel) break;
        if (enter && typed.held()) {
            abm.password->take_from(typed);
            given = true;
            break;
        }
    }
    abm.draw_key_bar();
    abm.console.show();
    return given;
}

CommandOutcome PasswordPrompt::forget() {
    // The words are chosen before the password is wiped, while held() can still tell the two cases
    // apart.
    CommandOutcome outcome =
        CommandOutcome::done_with(abm.password->held() ? "The password is forgotten" : "No password is held");
    abm.password->forget();
    return abm.show_outcome(outcome);
}
