// A question over the key bar, from its table: waits for a key that gives an
// answer, keeping the screen through a resize.
#include <string>
#include <vector>

#include "browser/abm.h"
#include "browser/name_cells.h"
#include "browser/palette.h"

namespace {
constexpr uint8_t attr_question = Palette::message;
}

Answer ABM::ask(const Question& question, const std::string& subject) {
    std::string text = question_text(question, subject);
    for (;;) {
        int columns = console.columns();
        std::vector<Cell> line = fit_cut_middle(name_cells(" " + text, attr_question), columns, attr_question);
        console.put_cells(layout().key_bar(), 0, line.data(), columns);
        Key key = console.read_key();
        if (key.gone()) return Answer::Cancel;
        if (key.resized()) {
            paint();
            continue;
        }
        // F10 cancels as Esc does; other keys without a character are no answer.
        if (key.named(key::F10)) return Answer::Cancel;
        if (key.kind != Key::Kind::Char || key.ch >= 0x80) continue;
        Answer answer = answer_for(question, static_cast<int>(key.ch));
        if (answer != Answer::None) return answer;
    }
}
