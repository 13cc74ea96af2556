// Each fuzz target is a function of one input.  Built with libFuzzer it is
// the fuzzer's entry point; the regression tests call it on saved inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef VM_FUZZER_MAIN
#define FUZZ_TARGET(name)                                                             \
    int name(const uint8_t* data, size_t size);                                       \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {         \
        return name(data, size);                                                      \
    }                                                                                 \
    int name(const uint8_t* data, size_t size)
#else
#define FUZZ_TARGET(name) int name(const uint8_t* data, size_t size)
#endif

// A property that does not hold is a finding, like a crash.
#define FUZZ_CHECK(condition)                                                         \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// The input up to its next zero byte, which is passed over.
inline std::string take_part(const uint8_t*& data, size_t& size) {
    const void* zero = std::memchr(data, 0, size);
    size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
    std::string part(reinterpret_cast<const char*>(data), n);
    size_t used = zero ? n + 1 : n;
    data += used;
    size -= used;
    return part;
}

int fuzz_walk(const uint8_t* data, size_t size);
int fuzz_definitions(const uint8_t* data, size_t size);
int fuzz_regex(const uint8_t* data, size_t size);
int fuzz_command(const uint8_t* data, size_t size);
int fuzz_typed(const uint8_t* data, size_t size);
