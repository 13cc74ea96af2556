/*
 * Maps a kind's number to its name and its header decoder through two tables indexed by the
 * ArchiveKind values, so the order must agree in all three.
 */
#include "archive/kinds.h"

const char* const kind_names[kind_count + 1] = {
    "pak", "zip", "lzh", "arj", "hyp", "zoo",
    "tar", "tar.gz", "tar.bz2", "tar.xz", "tar.zst", "ar", "cpio", "gz", "bz2", "xz", "zst",
    "7z", "rar", "cab", "iso", nullptr};

const Decoder kind_decoders[kind_count] = {decode_pak, decode_zip, decode_lzh, decode_arj, decode_hyp, decode_zoo,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr,
                                          decode_listed, decode_rar, decode_listed, decode_listed};

// The upper bound also keeps the closing null entry from being returned.
const char* kind_name(int32_t kind) { return kind >= 0 && kind < kind_count ? kind_names[kind] : "none"; }
