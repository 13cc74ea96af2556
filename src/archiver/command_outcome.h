// What a command came to: done, cancelled by the user, or failed, with the
// words that say what it could not do (or, for a command of the browser,
// what it did: the message the list shows after it).
#pragma once

#include <cstdint>
#include <string>

struct CommandOutcome {
    enum class Kind : uint8_t { Done, Cancelled, Failed };
    Kind kind = Kind::Done;
    std::string words;  // empty when an archiver command was done

    bool done() const { return kind == Kind::Done; }
    static CommandOutcome failed(std::string words) { return {Kind::Failed, std::move(words)}; }
    static CommandOutcome cancelled(std::string words) { return {Kind::Cancelled, std::move(words)}; }
    static CommandOutcome done_with(std::string words) { return {Kind::Done, std::move(words)}; }
};
