// A question over the key bar, from its table: the subject, then the
// choices, fitted to the width of the terminal.
#pragma once

#include <string>

#include "browser/question.h"

class ABM;

class QuestionLine {
public:
    explicit QuestionLine(ABM& abm) : abm(abm) {}
    // Asks and waits for a key that gives an answer, keeping the screen
    // through a resize.  NAME in a choice stands for `file_name` (the file a
    // choice would make).  Cancel when the keyboard went away.
    Answer ask(const Question& question, const std::string& subject, const std::string& file_name = "");

private:
    void draw(const Question& question, const std::string& asked, const std::string& file_name);
    ABM& abm;
};
