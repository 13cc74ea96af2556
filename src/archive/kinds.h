// The archive kinds, their names and their decoders, in kind order.
#pragma once

#include <cstdint>

#include "archive/header.h"

enum ArchiveKind : int32_t { kind_none = -1, kind_pak = 0, kind_zip, kind_lzh, kind_arj, kind_hyp, kind_zoo,
    // Kinds read from a stream, start to end (stream_listing.h).
    kind_tar, kind_tar_gz, kind_tar_bz2, kind_tar_xz, kind_tar_zst, kind_ar, kind_cpio,
    kind_gz, kind_bz2, kind_xz, kind_zst,
    // Kinds whose directory stands in one place (7z, cab, iso: listed_archive.h)
    // or before each file (rar).
    kind_7z, kind_rar, kind_cab, kind_iso };

constexpr int32_t kind_count = 21;

// The kinds whose directory is read whole into memory (listed_archive.h).
inline bool is_listed_kind(int32_t kind) { return kind == kind_7z || kind == kind_cab || kind == kind_iso; }

// The names, ended by a null entry (the form a keyword lookup takes).
extern const char* const kind_names[kind_count + 1];
// The header decoders of the kinds walked header by header; null for the
// kinds read from a stream.
extern const Decoder kind_decoders[kind_count];

// The kind's name; "none" for a file of no recognised kind.
const char* kind_name(int32_t kind);
// The kind is read from a stream (tar, its compressions, ar, cpio, and a
// compressed file of one member).
inline bool read_from_stream(int32_t kind) { return kind >= kind_tar && kind <= kind_zst; }
// Its members lie inside a compressed stream: no packed size of their own.
inline bool compressed_archive(int32_t kind) { return kind >= kind_tar_gz && kind <= kind_tar_zst; }
