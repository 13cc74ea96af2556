#include "archive/walk_end.h"

#include <cstring>

#include "archive/header.h"
#include "archive/kinds.h"

bool end_mark_whole(int32_t kind, const uint8_t* h, int32_t read_count) {
    switch (kind) {
    case kind_pak: return read_count >= 2;
    case kind_zip:
        return read_count >= 4 && (std::memcmp(h, "PK\1\2", 4) == 0 || std::memcmp(h, "PK\5\6", 4) == 0 ||
                                   std::memcmp(h, "PK\6\6", 4) == 0);
    // A cut header of fewer than 7 bytes ends the walk as the zero byte does.
    case kind_lzh: return read_count >= 1 && h[0] == 0;
    case kind_arj: return read_count >= 4;
    case kind_rar: return true;  // its decoder tells damage apart
    default: return false;
    }
}

// rar archives of the 1990s have no end block.
bool may_end_at_file_end(int32_t kind) {
    return kind == kind_lzh || kind == kind_hyp || kind == kind_zoo || kind == kind_rar;
}

bool header_mark_present(int32_t kind, const uint8_t* h) {
    switch (kind) {
    case kind_pak: return h[0] == 0x1A;
    case kind_arj: return h[0] == 0x60 && h[1] == 0xEA;
    case kind_hyp: return h[0] == 0x1A && (std::memcmp(h + 1, "ST", 2) == 0 || std::memcmp(h + 1, "HP", 2) == 0);
    case kind_zoo: return le32(h) == 0xFDC4A7DCu;
    default: return true;
    }
}
