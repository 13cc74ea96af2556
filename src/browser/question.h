// The questions a command asks before it changes a file of the user's: each
// one a table of answers and the keys that give them, which the question
// line, the help screen and the tests all read.
#pragma once

#include <cstdint>
#include <string>

enum class Answer { None, Replace, KeepBoth, Skip, Proceed, Delete, Make, Cancel };

struct QuestionAnswer {
    Answer answer;
    char key;           // a letter, either case
    const char* label;  // what the answer does, after its key on the line
};

struct Question {
    const char* when;  // when it is asked, for the help screen
    const QuestionAnswer* answers;
    int count;
    Answer on_enter = Answer::None;  // what Enter answers, if anything
};

// Unpack of one entry onto a file of that name: replace it, keep both (the
// unpacked file then takes the first free name of NAME.1, NAME.2, ...), or
// cancel.
extern const Question replace_one_question;
// Unpack of many entries, some of them onto files of their names.
extern const Question replace_many_question;
// Add of files, some of them by names the archive holds.
extern const Question replace_entries_question;
// View of an entry larger than the configured view limit.
extern const Question view_large_question;

// Every Delete: delete (Y or Enter) or keep all (N, Esc, F10).
extern const Question delete_question;
// Unpack to a folder that is not there: make it (Y or Enter), or cancel.
extern const Question make_folder_question;
// What it asks: "Delete `NAME`?" for one entry, "Delete 821 entries
// (4,512,330 bytes) below `FOLDER`?" for a folder row, "Delete 3 marked
// entries (1,024 bytes)?" for the marks.  Names as the message shows them.
std::string delete_subject(int64_t count, int64_t bytes, const std::string& one_name, const std::string& folder);

// The answer the key gives; Esc always cancels; None for any other key.
Answer answer_for(const Question& question, int key);
// The line shown: the subject, then each key and what it does; NAME in a
// choice stands for `file_name` when one is given.
std::string question_text(const Question& question, const std::string& subject, const std::string& file_name = "");
// The choices alone, each key and what it does, with a blank before each;
// `brief`: each label only up to its colon ("keep both").
std::string question_choices(const Question& question, const std::string& file_name = "", bool brief = false);
// The keys and their answers for the help screen: "R replace it, ..., C/Esc cancel".
std::string question_keys(const Question& question);
