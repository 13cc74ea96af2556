// A small regular-expression engine: a pattern compiles into a byte program
// held in a str, which is then searched for with backtracking.
#pragma once

#include <cstdint>
#include <vector>

#include "text/str.h"

// Operator bytes of the compiled program; every other byte is a literal.
enum RegxOp : unsigned char {
    op_end_anchor = 164,
    op_zero_or_more = 170,
    op_one_or_more = 171,
    op_wildcard = 174,
    op_zero_or_one = 191,
    op_class = 219,
    op_start_anchor = 222,
    // Stands before a literal whose byte equals an operator byte (or this
    // byte itself), so that the literal still matches only itself.
    op_literal_prefix = 16,
};

class regXimp {
public:
    regXimp() : program(256, 256) {}

    int compile(const char* pattern);
    int find_match(const char* text, int32_t start, int exact);

    // After how many steps of one search failures are kept (the tests set it
    // to 0 to compare with plain backtracking).
    static uint64_t steps_before_remembering;

    str program;
    int32_t exact_case = 1;
    int32_t invalid = 1;
    const char* match_start = nullptr;
    const char* match_end = nullptr;

private:
    int32_t element_size(int32_t pc) const;
    bool element_matches(int32_t pc, const char* at) const;
    const char* match_here(int32_t pc, const char* at) const;
    const char* match_repetition(int32_t pc, const char* at, size_t row) const;
    bool known_to_fail(int32_t pc, const char* at, size_t& row) const;

    const char* search_begin = nullptr;
    // Backtracking over several repetitions can take exponential time.  Once
    // a search has taken many steps, the failures of each repetition at each
    // text position are remembered, which keeps it polynomial.
    mutable uint64_t steps = 0;
    mutable std::vector<uint64_t> failed;      // a bit per repetition and position
    mutable std::vector<int32_t> repetition_of;  // by program position, -1 for others
    mutable int32_t repetitions = 0;
    mutable size_t positions = 0;
};

class regX {
public:
    regX();
    explicit regX(const char* pattern);
    regX(const regX&) = delete;
    ~regX();
    regX& operator=(const char* pattern);
    regX& operator=(const regX&) = delete;

    int compile(const char* pattern);
    int invalid() const { return imp->invalid; }
    // Index of the match counted from the start of `text`, or -1.
    int32_t search(const char* text, int32_t start, int exact_case, int32_t& match_length) const;
    const str& program() const { return imp->program; }

private:
    regXimp* imp;
};
