/*
 * Turns a pattern into a byte program and finds its leftmost match in a text. compile() writes the
 * elements in pattern order, with a repetition operator placed in front of the element it repeats.
 * find_match() tries one start after another with match_here(), which steps through single
 * elements in a loop and hands star and plus to match_repetition(); that calls match_here() again
 * for the rest of the program. Long searches also keep a table of failed attempts, built by
 * known_to_fail(). regX owns one regXimp, and a search writes its state there even though it is
 * const, so two searches must not run on one regX at the same time.
 */
#include "text/regx.h"

#include <cstring>
#include <string>

namespace {
// Stands for "no row in the failure table" while a search is still too short to have one.
constexpr size_t no_bit = static_cast<size_t>(-1);

bool is_operator_byte(unsigned char b) {
    switch (b) {
    case op_end_anchor: case op_zero_or_more: case op_one_or_more: case op_wildcard:
    case op_zero_or_one: case op_class: case op_start_anchor: case op_literal_prefix:
        return true;
    default:
        return false;
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters alone, whatever the locale; bytes from 128 up stay as they are.
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Reads the escape after a backslash; `p` is left behind it.
unsigned char read_escape(const char*& p) {
    char c = *p;
    // A backslash at the very end stands for itself. The pointer stays on the NUL, so the caller's
    // loop ends there.
    if (c == '\0') return '\\';
    ++p;
    switch (c) {
    case 'b': case 'B': return 8;
    case 'e': case 'E': return 27;
    case 'f': case 'F': return 12;
    case 'n': case 'N': return 10;
    case 'r': case 'R': return 13;
    case 's': case 'S': return 32;
    case 't': case 'T': return 9;
    // Takes up to three hex digits and keeps the low eight bits: \x141 is 321, and 321 & 255 gives
    // 65, "A". Without a digit the value is 0.
    case 'x': case 'X': {
        int value = 0;
        for (int n = 0; n < 3 && hex_value(*p) >= 0; ++n) value = value * 16 + hex_value(*p++);
        return static_cast<unsigned char>(value & 255);
    }
    // A control character: \^A and \^a both give 65 - 64 = 1.
    case '^': {
        char ch = *p;
        if (ch == '\0') return '^';
        ++p;
        return static_cast<unsigned char>((upper_ascii(ch) - 64) & 255);
    }
    default:
        break;
    }
    // Up to three octal digits, the first already in c: \101 gives 65.
    if (c >= '0' && c <= '7') {
        int value = c - '0';
        for (int n = 0; n < 2 && *p >= '0' && *p <= '7'; ++n) value = value * 8 + (*p++ - '0');
        return static_cast<unsigned char>(value & 255);
    }
    return static_cast<unsigned char>(c);
}

unsigned char read_member(const char*& p) {
    if (*p == '\\') return read_escape(++p);
    return static_cast<unsigned char>(*p++);
}

// The bitmap has 128 bits, so a byte from 128 up shares the bit of the byte 128 below it;
// element_matches() folds in the same way. For 65 this sets bit 1 of byte 8.
void set_bit(unsigned char* bits, int ch) {
    int n = ch % 128;
    bits[n / 8] = static_cast<unsigned char>(bits[n / 8] | (1 << (n % 8)));
}

void append_literal(std::string& prog, unsigned char b) {
    if (is_operator_byte(b)) prog += static_cast<char>(op_literal_prefix);
    prog += static_cast<char>(b);
}

// Reads a class after its "[" into the 16-byte bitmap.
void read_class(const char*& p, std::string& prog) {
    unsigned char bits[16] = {0};
    bool negate = false;
    if (*p == '^') {
        negate = true;
        ++p;
    }
    bool first = true;
    int previous = -1;  // the member a "-" may start a range from
    while (*p && *p != ']') {
        // A "-" makes a range only between two members. At the start, before the "]" or right
        // after a range it is a plain member: "a-c-e" holds a to c, "-" and "e".
        if (*p == '-' && !first && previous >= 0 && p[1] != '\0' && p[1] != ']') {
            ++p;
            int high = read_member(p);
            int low = previous;
            // A reversed range means the same as the ordered one, so z-a equals a-z.
            if (low > high) std::swap(low, high);
            for (int ch = low; ch <= high; ++ch) set_bit(bits, ch);
            previous = -1;
            continue;
        }
        int ch = read_member(p);
        set_bit(bits, ch);
        previous = ch;
        first = false;
    }
    // A class without its "]" runs to the end of the pattern and is accepted.
    if (*p == ']') ++p;
    // The flip sets the newline's bit too unless it was listed, so a negated class can match a
    // newline where the wildcard does not. The NUL's bit does no harm, as element_matches() turns
    // a NUL down first.
    if (negate)
        for (unsigned char& b : bits) b = static_cast<unsigned char>(~b);
    // Operator and bitmap make the 17 bytes element_size() counts. Bitmap bytes can be zero or
    // equal an operator, so a program must be walked element by element and by its length, not up
    // to a NUL.
    prog += static_cast<char>(op_class);
    prog.append(reinterpret_cast<const char*>(bits), 16);
}

}  // namespace

// Returns 1 on success. Until the end is reached the object stays invalid with an empty program,
// so an early return leaves nothing half built.
int regXimp::compile(const char* pattern) {
    invalid = 1;
    program = "";
    if (!pattern || !*pattern || *pattern == '*' || *pattern == '+' || *pattern == '?') return 0;

    std::string prog;
    size_t last = std::string::npos;  // where the last element began
    bool last_is_anchor = false;
    bool last_has_prefix = false;
    const char* p = pattern;
    while (*p) {
        char c = *p++;
        size_t here = prog.size();
        bool anchor = false;
        if (c == '*' || c == '+' || c == '?') {
            // A repetition needs a plain element before it: "^*" and "a**" are refused.
            if (last == std::string::npos || last_is_anchor || last_has_prefix) return 0;
            unsigned char op = c == '*' ? op_zero_or_more : (c == '+' ? op_one_or_more : op_zero_or_one);
            // The operator goes in front of the element already written: "ab*" becomes "a",
            // op_zero_or_more, "b". The matcher thus knows of the repetition before it reaches the
            // element.
            prog.insert(last, 1, static_cast<char>(op));
            last_has_prefix = true;
            continue;
        }
        // Elsewhere a "$" is an ordinary character, as is a "^" that does not open the program.
        if (c == '$' && (*p == '\0' || *p == '\n')) {
            prog += static_cast<char>(op_end_anchor);
            anchor = true;
        } else if (c == '.') {
            prog += static_cast<char>(op_wildcard);
        } else if (c == '[') {
            read_class(p, prog);
        } else if (c == '^' && prog.empty()) {
            prog += static_cast<char>(op_start_anchor);
            anchor = true;
        } else if (c == '\\') {
            unsigned char value = read_escape(p);
            if (value == 0) break;  // a NUL ends the program
            append_literal(prog, value);
        } else {
            append_literal(prog, static_cast<unsigned char>(c));
        }
        last = here;
        last_is_anchor = anchor;
        last_has_prefix = false;
    }
    // The length is passed because a class bitmap may hold zero bytes.
    program.assign(prog.data(), static_cast<int32_t>(prog.size()));
    invalid = 0;
    return 1;
}

// `pc` must be at an element, behind any repetition operator.
int32_t regXimp::element_size(int32_t pc) const {
    unsigned char b = static_cast<unsigned char>(program.c_str()[pc]);
    if (b == op_class) return 17;
    if (b == op_literal_prefix) return 2;
    return 1;
}

bool regXimp::element_matches(int32_t pc, const char* at) const {
    const unsigned char* prog = reinterpret_cast<const unsigned char*>(program.c_str());
    unsigned char c = static_cast<unsigned char>(*at);
    // No element matches the terminator, which is what stops the repetition loops at the end of
    // the text.
    if (c == 0) return false;
    unsigned char b = prog[pc];
    if (b == op_wildcard) return c != '\n';
    if (b == op_class) {
        int n = c % 128;
        return (prog[pc + 1 + n / 8] >> (n % 8)) & 1;
    }
    if (b == op_literal_prefix) b = prog[pc + 1];
    // Case folding reaches literals alone; a class has already been tested on the byte as it
    // stands.
    if (exact_case) return c == b;
    return upper_ascii(static_cast<char>(c)) == upper_ascii(static_cast<char>(b));
}

// Gives the position behind the match of the program from `pc` on, or null.
// With failures kept (`row` is this repetition's first bit), an entry that
// fails also fails at every later position of the same run of matching
// characters, since those try a part of the same rests: they are marked at
// once, and a later run stops at a marked position, from which on all was
// tried.  So each text position is scanned once for each repetition.
const char* regXimp::match_repetition(int32_t pc, const char* at, size_t row) const {
    int32_t end = program.length();
    int32_t e = pc + 1;
    int32_t rest = e + element_size(e);
    // A search that has taken this many steps gives up: no match.  No
    // pattern of any use comes near; it bounds the time of one that would.
    constexpr uint64_t most_steps = 5000000;
    if (steps > most_steps) return nullptr;
    const char* entry = at;
    auto marked = [&](const char* p) {
        size_t bit = row + static_cast<size_t>(p - search_begin);
        return (failed[bit / 64] >> (bit % 64)) & 1;
    };
    if (static_cast<unsigned char>(program.c_str()[pc]) == op_one_or_more) {
        if (!element_matches(e, at)) return nullptr;
        ++at;
    }
    // The shortest length allowed; backing off stops here, so a plus keeps its one character.
    const char* least = at;
    while (element_matches(e, at)) {
        ++at;
        ++steps;
        if (row != no_bit && marked(at)) break;
    }
    // With nothing behind the repetition, the longest run is the match.
    if (rest >= end) return at;
    const char* stop = at;
    // Gives back one character at a time. For "a*ab" on "aaab" the run takes three, "ab" fails at
    // index 3 and then matches from index 2.
    for (;;) {
        ++steps;
        if (const char* r = match_here(rest, at)) return r;
        if (at == least) break;
        --at;
    }
    if (row != no_bit) {
        for (const char* p = entry; p <= stop && !marked(p); ++p) {
            size_t bit = row + static_cast<size_t>(p - search_begin);
            failed[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }
    return nullptr;
}

uint64_t regXimp::steps_before_remembering = 10000;

// Whether the repetition at `pc` is known to fail at `at`; `row` is where
// its failures are kept, or stays no_bit while failures are not kept yet.
bool regXimp::known_to_fail(int32_t pc, const char* at, size_t& row) const {
    // The table is built at the first repetition met after enough steps, so short searches do not
    // pay for it. find_match() empties it, since its bits belong to one text and program.
    if (failed.empty()) {
        if (steps < steps_before_remembering) return false;
        const unsigned char* prog = reinterpret_cast<const unsigned char*>(program.c_str());
        int32_t end = program.length();
        repetition_of.assign(static_cast<size_t>(end), -1);
        repetitions = 0;
        for (int32_t p = 0; p < end;) {
            unsigned char b = prog[p];
            if (b == op_zero_or_more || b == op_one_or_more || b == op_zero_or_one) {
                if (b != op_zero_or_one) repetition_of[static_cast<size_t>(p)] = repetitions++;
                p += 1 + element_size(p + 1);
            } else if (b == op_end_anchor || b == op_start_anchor) {
                ++p;
            } else {
                p += element_size(p);
            }
        }
        // One position more for the terminator. Two repetitions over 40 characters need 82 bits,
        // rounded up to two words.
        positions = std::strlen(search_begin) + 1;
        failed.assign((static_cast<size_t>(repetitions) * positions + 63) / 64, 0);
    }
    row = static_cast<size_t>(repetition_of[static_cast<size_t>(pc)]) * positions;
    size_t bit = row + static_cast<size_t>(at - search_begin);
    return (failed[bit / 64] >> (bit % 64)) & 1;
}

// Returns the position behind the match. Recursion happens only through repetitions and with a
// larger `pc` each time, so its depth is bounded by their number.
const char* regXimp::match_here(int32_t pc, const char* at) const {
    const unsigned char* prog = reinterpret_cast<const unsigned char*>(program.c_str());
    int32_t end = program.length();
    while (pc < end) {
        unsigned char b = prog[pc];
        if (b == op_zero_or_one) {
            int32_t e = pc + 1;
            // The element is taken whenever it matches; the path without it is then not tried.
            if (element_matches(e, at)) ++at;
            pc = e + element_size(e);
            continue;
        }
        if (b == op_zero_or_more || b == op_one_or_more) {
            size_t row = no_bit;
            if (known_to_fail(pc, at, row)) return nullptr;
            return match_repetition(pc, at, row);
        }
        if (b == op_end_anchor) {
            if (*at != '\0' && *at != '\n') return nullptr;
            ++pc;
            continue;
        }
        if (b == op_start_anchor) {
            // The anchor holds where the search began, which is `text + start`, not at the start
            // of the text or of a line.
            if (at != search_begin) return nullptr;
            ++pc;
            continue;
        }
        if (!element_matches(pc, at)) return nullptr;
        ++at;
        pc += element_size(pc);
    }
    return at;
}

// `text` must not be null and `start` must lie within it, the terminator included; neither is
// checked here.
int regXimp::find_match(const char* text, int32_t start, int exact) {
    exact_case = exact;
    const char* s = text + start;
    search_begin = s;
    steps = 0;
    failed.clear();
    const unsigned char* prog = reinterpret_cast<const unsigned char*>(program.c_str());
    int32_t end = program.length();
    if (*s == '\0') {
        // The rest of the program must hold at the end as well: "$x" does
        // not match an empty text.
        bool ok = end > 0 &&
                  (prog[0] == op_end_anchor ||
                   (prog[0] == op_start_anchor && (end == 1 || prog[1] == op_end_anchor))) &&
                  match_here(0, s) != nullptr;
        if (ok) match_start = match_end = s;
        return ok;
    }
    // The first start that succeeds wins. The terminator is not tried as a start.
    for (const char* at = s; *at; ++at) {
        if (const char* reached = match_here(0, at)) {
            match_start = at;
            match_end = reached - 1 < s ? s : reached - 1;
            return 1;
        }
    }
    return 0;
}

regX::regX() : imp(new regXimp) {}
regX::regX(const char* pattern) : imp(new regXimp) { imp->compile(pattern); }
regX::~regX() { delete imp; }

// Leaves the outcome in invalid(), as there is no return code. The step count and failure table
// are not copied, because find_match() resets them.
regX& regX::operator=(const char* pattern) {
    regX temporary(pattern);
    imp->exact_case = temporary.imp->exact_case;
    imp->invalid = temporary.imp->invalid;
    imp->match_start = temporary.imp->match_start;
    imp->match_end = temporary.imp->match_end;
    imp->program = temporary.imp->program;
    return *this;
}

int regX::compile(const char* pattern) { return imp->compile(pattern); }

// On an invalid pattern match_length is left untouched; on a failed search it becomes 0.
int32_t regX::search(const char* text, int32_t start, int exact_case, int32_t& match_length) const {
    if (imp->invalid) return -1;
    if (!imp->find_match(text, start, exact_case)) {
        match_length = 0;
        return -1;
    }
    // match_end is the last matched character, not the one behind it: a match on indexes 3 and 4
    // has length 4 - 3 + 1 = 2.
    match_length = static_cast<int32_t>(imp->match_end - imp->match_start + 1);
    return static_cast<int32_t>(imp->match_start - text);
}
