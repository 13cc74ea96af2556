// Archives behind a stub: a zip after a script or any program (found through
// its end record, as unzip finds it), and an lzh or arj archive after a
// program's code, which is how self-extracting archives are made.  Used by
// the kind detection only when the first bytes name no kind.
#pragma once

#include <cstdint>

class ArchiveFile;

struct StubFind {
    int32_t kind = -1;           // ArchiveKind; -1 when nothing was found
    uint64_t archive_start = 0;  // of the archive's first header (its main header for arj)
    bool behind_program = false; // the file starts as a DOS, Windows or Linux program
};

// Programs are searched from the start up to this far (or up to the end of
// the code their header records, when that lies further): a self-extractor's
// program of some 66 KiB is common.
constexpr uint64_t program_search_length = 1024 * 1024;

// `first` holds the file's first bytes (zero past its end), at least 64.
StubFind find_behind_stub(ArchiveFile& file, const uint8_t* first);
