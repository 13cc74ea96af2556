// The formats read from a stream, and their recognisers over the first bytes.
#pragma once

#include <memory>
#include <string>

#include "archive/stream_entry.h"

// A 512-byte block is a tar header: the "ustar" magic at 257, or a v7
// header (no magic) whose checksum holds.
bool is_tar_header(const uint8_t* block, size_t count);
// "!<arch>\n".
bool is_ar_start(const uint8_t* head, size_t count);
// "070701", "070702" (newc) or "070707" (odc).
bool is_cpio_start(const uint8_t* head, size_t count);

std::unique_ptr<StreamFormat> make_tar_format();
std::unique_ptr<StreamFormat> make_ar_format();
std::unique_ptr<StreamFormat> make_cpio_format();
// A compressed file that holds no archive: one member, `name`, as long as
// the whole stream.
std::unique_ptr<StreamFormat> make_single_format(std::string name, int64_t mtime);
