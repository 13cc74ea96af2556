// The archive kinds, their names and their decoders, in kind order.
#pragma once

#include <cstdint>

#include "archive/header.h"

enum ArchiveKind : int32_t {
    kind_none = -1,
    kind_pak = 0,
    kind_zip,
    kind_lzh,
    kind_arj,
    kind_hyp,
    kind_zoo,
    kind_7z,
    kind_rar,
    kind_cab,
    kind_iso,
};

constexpr int32_t kind_count = 10;

// The kinds whose directory is read whole into memory (listed_archive.h).
inline bool is_listed_kind(int32_t kind) { return kind == kind_7z || kind == kind_cab || kind == kind_iso; }

// The names, ended by a null entry (the form a keyword lookup takes).
extern const char* const kind_names[kind_count + 1];
extern const Decoder kind_decoders[kind_count];

// The kind's name; "none" for a file of no recognised kind.
const char* kind_name(int32_t kind);
