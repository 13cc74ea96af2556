// Definition files of any content: the loader, then every reader of the
// control-file class over the same bytes, in an order the input chooses.
// Properties: the table always has its templates, three a kind; every copy stays
// within the room it was given.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "archive/kinds.h"
#include "archiver/definitions.h"
#include "archiver/ictlfile.h"
#include "fuzz_target.h"

namespace {
// The input as a file, without touching the disk.
std::string as_file(const uint8_t* data, size_t size) {
    static int fd = memfd_create("definitions", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
    if (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

void read_all(const std::string& path, uint8_t order) {
    ictlfile f(path.c_str(), 64 + order % 64, order % 3 == 0 ? '#' : ';');
    char room[16];
    int32_t value = 0;
    for (int line = 0; f.next_line() && line < 10000; ++line) {
        for (int step = 0; step < 4; ++step) {
            switch ((order + line + step) % 9) {
            case 0: f.match_keyword(DefinitionKeywords); break;
            case 1: f.get_word(); break;
            case 2: f.get_lower_word(); break;
            case 3: f.get_int(value); break;
            case 4: f.get_delimited('"'); break;
            case 5: f.get_rest(); break;
            case 8: f.match_keyword(kind_names); break;
            default: {
                std::memset(room, 0x55, sizeof room);
                int32_t n = (order + step) % 8;
                if (step % 3 == 0) f.copy_word(room, n);
                else if (step % 3 == 1) f.copy_lower_word(room, n);
                else f.copy_rest(room, n);
                for (size_t i = static_cast<size_t>(n); i < sizeof room; ++i) FUZZ_CHECK(room[i] == 0x55);
            }
            }
        }
    }
}
}  // namespace

FUZZ_TARGET(fuzz_definitions) {
    uint8_t order = size > 0 ? data[0] : 0;
    std::string path = as_file(data, size);
    FUZZ_CHECK(load_definitions(path.c_str()) == 1);
    FUZZ_CHECK(CommandTable.size() == static_cast<size_t>(command_table_size));
    for (const str& t : CommandTable) FUZZ_CHECK(t.c_str() != nullptr);
    read_all(path, order);
    return 0;
}
