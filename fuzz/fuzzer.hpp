// What the fuzzers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Aborting makes the fuzzing engine record the current input as a crash.
inline void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}
