// A one-line prompt over the key bar: a label, the text typed so far and a
// note after it.  Typed bytes are kept as they come (a UTF-8 character comes
// as several); Backspace takes back one character.
#pragma once

#include <string>

#include "browser/console.h"

enum class PromptKey { Changed, Accept, Cancel, Other };

class PromptLine {
public:
    explicit PromptLine(std::string label) : label(std::move(label)) {}
    PromptKey take(const Key& key);
    void draw(Console& console) const;

    std::string text;
    std::string note;

private:
    std::string label;
};
