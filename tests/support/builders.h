// Byte-by-byte archive builders for the fixtures that no archiver on this
// system writes (zoo, hyp) and for damaged and edge-case headers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bytes : std::vector<uint8_t> {
    Bytes& u8(uint32_t v);
    Bytes& u16(uint32_t v);
    Bytes& u32(uint32_t v);
    Bytes& text(const std::string& s);
    Bytes& zeros(size_t n);
    Bytes& fill_to(size_t size);  // zeros up to that size
    Bytes& add(const Bytes& more);
};

// MS-DOS date and time words.
uint32_t dos_date(uint32_t year, uint32_t month, uint32_t day);
uint32_t dos_time(uint32_t hour, uint32_t minute, uint32_t second = 0);

struct EntrySpec {
    std::string name;
    uint32_t original = 0;
    uint32_t packed = 0;
    uint32_t date = 0;
    uint32_t time = 0;
};

Bytes pak_entry(const EntrySpec& e, uint8_t method = 2);
Bytes pak_end();
Bytes zip_local(const EntrySpec& e, uint32_t extra = 0);
// The central directory after the local headers, as a walk of them meets it.
Bytes zip_central_start();
Bytes lzh_entry(const EntrySpec& e, const char* method = "-lh5-");
// A level-1 header: the extended headers given as (type, data) pairs follow
// the base header, and the packed size field counts them.
Bytes lzh1_entry(const EntrySpec& e, const std::vector<std::pair<uint8_t, std::string>>& extended);
Bytes arj_main_header();
// `type`: 0 binary, 1 text, 2 comment, 3 directory, 4 volume label.
Bytes arj_entry(const EntrySpec& e, uint8_t first_size = 46, uint8_t host = 0, uint8_t type = 0);
Bytes arj_end();
Bytes hyp_entry(const EntrySpec& e, const char* mark = "ST");
Bytes zoo_header();
Bytes zoo_entry(const EntrySpec& e, bool deleted = false);

// Writes the bytes to a new file in a temporary folder; gives its path.
std::string write_temp_file(const Bytes& bytes, const std::string& name = "archive");
