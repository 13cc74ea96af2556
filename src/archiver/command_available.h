// Whether a command can run on a kind's archive, and why not in words.
#pragma once

#include <cstdint>
#include <string>

// False, with the tones and `trouble`, when the definition file gives the
// kind no template for the command (kw_add, kw_extract, kw_delete).
bool command_available(int32_t kind, int command, std::string& trouble);
