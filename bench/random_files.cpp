// Writes COUNT files of SIZE bytes of incompressible pseudo-random data, the
// stand-in for the real files of a real-size archive, in folders of a hundred:
//   random_files DIR COUNT SIZE   makes DIR/d000/f00000.bin ...
// and prints their paths in order, one a line, for the archivers' file lists.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
uint64_t state = 0x9E3779B97F4A7C15;

uint64_t next_random() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

std::string numbered(const char* prefix, long n, int digits) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return prefix + s;
}

bool write_file(const std::string& path, size_t size) {
    std::vector<uint64_t> words((size + 7) / 8);
    for (uint64_t& w : words) w = next_random();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(words.data(), 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: random_files DIR COUNT SIZE\n", stderr);
        return 2;
    }
    std::string dir = argv[1];
    long count = std::atol(argv[2]);
    size_t size = static_cast<size_t>(std::atol(argv[3]));
    for (long i = 0; i < count; ++i) {
        std::string folder = dir + "/" + numbered("d", i / 100, 3);
        if (i % 100 == 0) mkdir(folder.c_str(), 0755);
        std::string path = folder + "/" + numbered("f", i, 5) + ".bin";
        if (!write_file(path, size)) {
            std::perror(path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
