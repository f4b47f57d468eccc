// What the fuzzers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <ogg/ogg.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

inline void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Without this, a mutated Ogg page would hardly ever get past its checksum.
inline std::string with_ogg_checksums(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t fixed_header = 27; // its last byte counts the segments
    std::string bytes(data, data + size);
    for (std::size_t at = 0; (at = bytes.find("OggS", at)) != std::string::npos && at + fixed_header <= size;
         ++at) {
        auto* start = reinterpret_cast<unsigned char*>(&bytes[at]);
        const std::size_t header = fixed_header + start[fixed_header - 1];
        if (at + header > size) {
            break;
        }
        const long body = std::accumulate(start + fixed_header, start + header, 0L);
        if (at + header + body <= size) {
            ogg_page page{start, static_cast<long>(header), start + header, body};
            ogg_page_checksum_set(&page);
        }
    }
    return bytes;
}
