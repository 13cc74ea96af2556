// The entry lines of the list, kept one after another in large chunks: a list
// of hundreds of thousands of entries costs one allocation per megabyte and
// touches no more memory than its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class LineStore {
public:
    void clear();
    // Keeps a copy of the line; `name_start` is where its stored name begins.
    void add(std::string_view line, int32_t name_start);

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view line(size_t i) const;
    // The stored name: the line from its name on.
    std::string_view name(size_t i) const { return line(i).substr(slot(i).name_start); }

private:
    struct Slot {
        const char* text;
        uint32_t length;
        uint32_t name_start;
    };
    // 2 MiB each, the size of a huge page where the system has them.
    static constexpr size_t text_chunk = 2 << 20;
    static constexpr size_t slots_per_chunk = (2 << 20) / 16;

    const Slot& slot(size_t i) const { return slot_chunks[i / slots_per_chunk][i % slots_per_chunk]; }

    struct Free {
        void operator()(void* p) const;
    };
    static void* chunk(size_t size);

    std::vector<std::unique_ptr<char[], Free>> text_chunks;
    size_t text_used = text_chunk;  // in the last text chunk
    std::vector<std::unique_ptr<Slot[], Free>> slot_chunks;
    size_t count = 0;
};
