// ID3 tags, byte by byte.
#pragma once

#include <cstddef>
#include <string>

// The highest byte comes first. The value 417 in two bytes gives 01 A1 with 8 bits per byte, but
// 03 21 with 7.
inline std::string id3_number(std::size_t value, int bytes, int bits_per_byte) {
    std::string number;
    while (bytes-- > 0) {
        number += static_cast<char>(value >> (bytes * bits_per_byte) & ((1U << bits_per_byte) - 1));
    }
    return number;
}

inline std::string id3_frame(int version, const std::string& name, const std::string& data, int flags = 0) {
    // These frames have three size bytes and no flags, so `flags` is ignored.
    if (version < 3) {
        return name + id3_number(data.size(), 3, 8) + data;
    }
    return name + id3_number(data.size(), 4, version == 4 ? 7 : 8) + id3_number(flags, 2, 8) + data;
}

// A frame of Latin-1 text.
inline std::string id3_text(int version, const std::string& name, const std::string& text) {
    return id3_frame(version, name, '\0' + text);
}

// A zero after each FF keeps the data from looking like an MPEG frame sync.
inline std::string unsynchronised(const std::string& bytes) {
    std::string escaped;
    for (const char byte : bytes) {
        escaped.append(1, byte).append(byte == '\xFF' ? 1 : 0, '\0');
    }
    return escaped;
}

inline std::string id3v2(int version, const std::string& body, int flags = 0) {
    // Version 4 with flags 0x80 gives 04 00 80. The size leaves out this ten-byte header.
    return "ID3" + id3_number(version << 16 | flags, 3, 8) + id3_number(body.size(), 4, 7) + body;
}

inline std::string id3v1(std::string artist, std::string title) {
    title.resize(30);
    // With "TAG" and the title this makes 128 bytes.
    artist.resize(128 - 33);
    return "TAG" + title + artist;
}
