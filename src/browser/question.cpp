#include "browser/question.h"

namespace {
constexpr QuestionAnswer replace_one_answers[] = {
    {Answer::Replace, 'R', "replace it"},
    {Answer::KeepBoth, 'K', "keep both: new NAME.1"},
    {Answer::Cancel, 'C', "cancel"},
};
constexpr QuestionAnswer replace_many_answers[] = {
    {Answer::Replace, 'R', "replace them all"},
    {Answer::Skip, 'S', "skip them"},
    {Answer::Cancel, 'C', "cancel"},
};

constexpr QuestionAnswer view_large_answers[] = {
    {Answer::Proceed, 'V', "view it"},
    {Answer::Cancel, 'C', "cancel"},
};

int upper(int key) { return key >= 'a' && key <= 'z' ? key - 32 : key; }
}  // namespace

const Question replace_one_question{"Onto a file", replace_one_answers,
                                    sizeof replace_one_answers / sizeof replace_one_answers[0]};
const Question replace_many_question{"Onto many files", replace_many_answers,
                                     sizeof replace_many_answers / sizeof replace_many_answers[0]};
const Question replace_entries_question{"Add onto entries", replace_many_answers,
                                        sizeof replace_many_answers / sizeof replace_many_answers[0]};
const Question view_large_question{"View of a large entry", view_large_answers,
                                   sizeof view_large_answers / sizeof view_large_answers[0]};

Answer answer_for(const Question& question, int key) {
    if (key == 27) return Answer::Cancel;
    for (int i = 0; i < question.count; ++i)
        if (upper(key) == question.answers[i].key) return question.answers[i].answer;
    return Answer::None;
}

std::string question_keys(const Question& question) {
    std::string text;
    for (int i = 0; i < question.count; ++i)
        text += std::string(i ? ", " : "") + question.answers[i].key +
                (question.answers[i].answer == Answer::Cancel ? "/Esc " : " ") + question.answers[i].label;
    return text;
}

std::string question_text(const Question& question, const std::string& subject) {
    std::string text = subject + ":";
    for (int i = 0; i < question.count; ++i)
        text += std::string(i ? ", " : " ") + question.answers[i].key + " " + question.answers[i].label;
    return text;
}
