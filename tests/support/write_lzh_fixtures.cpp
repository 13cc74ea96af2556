// write_lzh_fixtures DIR: the byte-built lzh archives of the tests, as files,
// for the fuzz seeds and for listing them with other programs.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/lzh_headers.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: write_lzh_fixtures DIR\n", stderr);
        return 2;
    }
    for (const auto& [name, bytes] : lzh_fixtures()) {
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}
