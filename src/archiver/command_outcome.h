// What a command came to: done, cancelled by the user, or failed, with the
// words that say what it could not do.
#pragma once

#include <cstdint>
#include <string>

struct CommandOutcome {
    enum class Kind : uint8_t { Done, Cancelled, Failed };
    Kind kind = Kind::Done;
    std::string words;  // empty when done

    bool done() const { return kind == Kind::Done; }
    static CommandOutcome failed(std::string words) { return {Kind::Failed, std::move(words)}; }
};
