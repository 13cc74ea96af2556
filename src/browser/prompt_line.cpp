#include "browser/prompt_line.h"

#include "browser/layout.h"
#include "browser/name_cells.h"
#include "browser/palette.h"

namespace {
constexpr uint8_t attr_prompt = Palette::bar, attr_note = Palette::note;
}

PromptKey PromptLine::take(const Key& key) {
    if (key.kind != Key::Kind::Char) return PromptKey::Other;
    if (key.ch == key::Enter) return PromptKey::Accept;
    if (key.ch == key::Esc) return PromptKey::Cancel;
    if (key.ch == key::Backspace || key.ch == key::Rubout) {
        // Continuation bytes go with the byte that starts their character.
        while (!text.empty() && (static_cast<uint8_t>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty()) text.pop_back();
        return PromptKey::Changed;
    }
    if (key.ch >= 32) {
        text += key.text;
        return PromptKey::Changed;
    }
    return PromptKey::Other;
}

// The typed text shows as a name does: no byte reaches the terminal as a
// control.  A text too long loses its beginning, so that the end being
// typed stays in sight.
void PromptLine::draw(Console& console) const {
    int columns = console.columns(), row = Layout{columns, console.rows()}.key_bar();
    std::vector<Cell> line = name_cells(" " + label, attr_prompt);
    std::vector<Cell> note_cells = note.empty() ? std::vector<Cell>{} : name_cells("  " + note + " ", attr_note);
    int room = columns - static_cast<int>(line.size() + note_cells.size()) - 1;
    std::vector<Cell> typed = name_cells(text, attr_prompt);
    if (room > 0) {
        if (static_cast<int>(typed.size()) > room) typed = fit_cut_front(typed, room, attr_prompt);
        line.insert(line.end(), typed.begin(), typed.end());
    }
    // Where the next character goes.
    line.push_back(Cell{'_', attr_prompt});
    line.insert(line.end(), note_cells.begin(), note_cells.end());
    line.resize(static_cast<size_t>(columns), Cell{' ', attr_prompt});
    console.put_cells(row, 0, line.data(), columns);
}
