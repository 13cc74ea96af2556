#include "browser/line_store.h"

#include <algorithm>
#include <cstring>

void LineStore::clear() {
    text_chunks.clear();
    slot_chunks.clear();
    text_used = text_chunk;
    count = 0;
}

void LineStore::add(std::string_view text, int32_t name_start) {
    if (text_used + text.size() > text_chunk) {
        // A line longer than a chunk gets a chunk of its own size.
        text_chunks.push_back(std::make_unique_for_overwrite<char[]>(std::max(text_chunk, text.size())));
        text_used = 0;
    }
    char* at = text_chunks.back().get() + text_used;
    std::memcpy(at, text.data(), text.size());
    text_used += text.size();
    if (count % slots_per_chunk == 0) slot_chunks.push_back(std::make_unique_for_overwrite<Slot[]>(slots_per_chunk));
    slot_chunks.back()[count % slots_per_chunk] =
        Slot{at, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(std::clamp<int32_t>(name_start, 0, static_cast<int32_t>(text.size())))};
    ++count;
}

std::string_view LineStore::line(size_t i) const {
    const Slot& s = slot(i);
    return std::string_view(s.text, s.length);
}
