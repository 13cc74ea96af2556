/*
 * Holds the questions as constant tables of answers, letters and labels, and turns them into
 * answers and text. A pressed key goes through answer_for, while question_keys, question_choices
 * and question_text build their strings from the same tables, so an edit to a letter changes what
 * is accepted and what is shown together. A Question points into its table and copies nothing, and
 * no state is kept between calls.
 */
#include "browser/question.h"

#include "archiver/message_text.h"

namespace {
// The colon and NAME in a label are marks for question_choices: its brief form ends before the
// colon, and NAME gives way to a file name.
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

constexpr QuestionAnswer delete_answers[] = {
    {Answer::Delete, 'Y', "delete"},
    {Answer::Cancel, 'N', "keep all"},  // Esc and F10 too
};

constexpr QuestionAnswer make_folder_answers[] = {
    {Answer::Make, 'Y', "make it"},
    {Answer::Cancel, 'N', "cancel"},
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

const Question delete_question{"Before a Delete", delete_answers, sizeof delete_answers / sizeof delete_answers[0],
                                Answer::Delete};

const Question make_folder_question{"Unpack to a new folder", make_folder_answers,
                                    sizeof make_folder_answers / sizeof make_folder_answers[0], Answer::Make};

// Letters in the tables must be capitals, since only the pressed key is folded: 'r' is 114, less
// 32 gives 82, 'R'. Where on_enter is None, Enter matches no letter and gives None, on which
// QuestionLine::ask goes on waiting.
Answer answer_for(const Question& question, int key) {
    if (key == 27) return Answer::Cancel;
    if (key == 13 && question.on_enter != Answer::None) return question.on_enter;
    for (int i = 0; i < question.count; ++i)
        if (upper(key) == question.answers[i].key) return question.answers[i].answer;
    return Answer::None;
}

// For delete_question this gives "Y/Enter delete, N/Esc keep all".
std::string question_keys(const Question& question) {
    std::string text;
    for (int i = 0; i < question.count; ++i)
        text += std::string(i ? ", " : "") + question.answers[i].key +
                (question.answers[i].answer == question.on_enter ? "/Enter" : "") +
                (question.answers[i].answer == Answer::Cancel ? "/Esc" : "") + " " + question.answers[i].label;
    return text;
}

std::string question_choices(const Question& question, const std::string& file_name, bool brief) {
    std::string text;
    for (int i = 0; i < question.count; ++i) {
        std::string label = question.answers[i].label;
        // Cut before the name goes in, so that a colon in a file name cannot shorten the label; a
        // label without a colon stays whole, as find then gives npos.
        if (brief) label = label.substr(0, label.find(':'));
        if (size_t at = label.find("NAME"); at != std::string::npos && !file_name.empty()) label.replace(at, 4, file_name);
        text += std::string(i ? ", " : " ") + question.answers[i].key + " " + label;
    }
    return text;
}

std::string question_text(const Question& question, const std::string& subject, const std::string& file_name) {
    // A subject that asks already takes no colon.
    std::string text = subject.empty() || subject.back() != '?' ? subject + ":" : subject;
    return text + question_choices(question, file_name);
}

// Only a single entry outside a folder row is named, and its size is then left out. The closing
// question mark keeps question_text and QuestionLine::ask from adding a colon.
std::string delete_subject(int64_t count, int64_t bytes, const std::string& one_name, const std::string& folder) {
    if (folder.empty() && count == 1) return "Delete " + quoted(one_name) + "?";
    std::string what = folder.empty() ? counted(count, "marked entry", "marked entries") : counted(count, "entry", "entries");
    std::string text = "Delete " + what + " (" + counted(bytes, "byte", "bytes") + ")";
    return text + (folder.empty() ? "" : " below " + quoted(folder)) + "?";
}
