#include "browser/line_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr size_t huge_page = 2 << 20;
}  // namespace

void LineStore::Free::operator()(void* p) const { std::free(p); }

// A list of 200,000 entries takes some 20 MB: asked for in huge pages, it
// costs tens of page faults instead of thousands.
void* LineStore::chunk(size_t size) {
    size_t rounded = (size + huge_page - 1) / huge_page * huge_page;
    void* p = std::aligned_alloc(huge_page, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void LineStore::clear() {
    text_chunks.clear();
    slot_chunks.clear();
    text_used = text_chunk;
    count = 0;
}

void LineStore::add(std::string_view text, int32_t name_start) {
    if (text_used + text.size() > text_chunk) {
        // A line longer than a chunk gets a chunk of its own size.
        text_chunks.emplace_back(static_cast<char*>(chunk(std::max(text_chunk, text.size()))));
        text_used = 0;
    }
    char* at = text_chunks.back().get() + text_used;
    std::memcpy(at, text.data(), text.size());
    text_used += text.size();
    if (count % slots_per_chunk == 0) slot_chunks.emplace_back(static_cast<Slot*>(chunk(slots_per_chunk * sizeof(Slot))));
    slot_chunks.back()[count % slots_per_chunk] =
        Slot{at, static_cast<uint32_t>(text.size()), static_cast<uint32_t>(std::clamp<int32_t>(name_start, 0, static_cast<int32_t>(text.size())))};
    ++count;
}

std::string_view LineStore::line(size_t i) const {
    const Slot& s = slot(i);
    return std::string_view(s.text, s.length);
}
