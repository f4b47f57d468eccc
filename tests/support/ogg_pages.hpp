// Ogg data that has been tampered with.
#pragma once

#include <cstddef>
#include <numeric>
#include <ogg/ogg.h>
#include <string>

// Makes every page's checksum right again, or the change would never get past libogg.
inline std::string with_ogg_checksums(std::string bytes) {
    constexpr std::size_t fixed_header = 27; // its last byte counts the segments
    const std::size_t size = bytes.size();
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
