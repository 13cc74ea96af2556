// The question line: drawn over the key bar, answered by one key.
#include "browser/question_line.h"

#include <vector>

#include "browser/abm.h"
#include "browser/name_cells.h"
#include "browser/palette.h"

namespace {
constexpr uint8_t attr_question = Palette::message;
}

// The choices stay whole: a subject too long for the line loses its middle.
void QuestionLine::draw(const Question& question, const std::string& asked, const std::string& file_name) {
    int columns = abm.console.columns();
    // On a narrow line the choices drop what follows their colons.
    std::vector<Cell> tail = name_cells(question_choices(question, file_name), attr_question);
    if (static_cast<int>(tail.size()) + 13 > columns)
        tail = name_cells(question_choices(question, file_name, true), attr_question);
    int room = columns - static_cast<int>(tail.size()) - 1;
    std::vector<Cell> line = room >= 12 ? fit_cut_middle(name_cells(" " + asked, attr_question), room, attr_question)
                                        : std::vector<Cell>{};
    if (room >= 12) while (!line.empty() && line.back().ch == ' ') line.pop_back();
    line.insert(line.end(), tail.begin(), tail.end());
    line = fit_cut_middle(line, columns, attr_question);
    abm.console.put_cells(abm.layout().key_bar(), 0, line.data(), columns);
}

Answer QuestionLine::ask(const Question& question, const std::string& subject, const std::string& file_name) {
    std::string asked = subject.empty() || subject.back() != '?' ? subject + ":" : subject;
    for (;;) {
        draw(question, asked, file_name);
        Key key = abm.console.read_key();
        if (key.gone()) return Answer::Cancel;
        if (key.resized()) {
            abm.paint();
            continue;
        }
        // F10 cancels as Esc does; other keys without a character are no answer.
        if (key.named(key::F10)) return Answer::Cancel;
        if (key.kind != Key::Kind::Char || key.ch >= 0x80) continue;
        Answer answer = answer_for(question, static_cast<int>(key.ch));
        if (answer != Answer::None) return answer;
    }
}
