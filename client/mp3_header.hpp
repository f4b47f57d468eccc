// The header of an MPEG audio frame, of any version and layer.
#pragma once

#include "client/bytes.hpp"

#include <cstddef>

constexpr std::size_t DROV_MP3_HEADER_SIZE = 4;
constexpr std::size_t DROV_MP3_LONGEST_FRAME = 2881; // Layer II, 160 kbit/s at 8 kHz

struct drov_mp3_header_t {
    int version; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer;   // 1 to 3
    int error_protection;
    int bitrate; // kbit/s; 0 for free format
    int samplerate;
    int padding;
    int private_bit;
    int mode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int mode_extension;
    int copyright_bit;
    int original_bit;
    int emphasis;
    int channels;
};

// Whether the bytes begin with a valid header.
bool drov_mp3_parse_header(drov_bytes_t bytes, drov_mp3_header_t& header);

// In bytes; 0 for free format, whose length no header tells.
std::size_t drov_mp3_frame_length(const drov_mp3_header_t& header);

// Both in one: the length of the frame that begins here, or 0 if none does.
std::size_t drov_mp3_frame_at(drov_bytes_t bytes, drov_mp3_header_t& header);

// Whether version, layer and sample rate agree. The rest may change from frame to frame.
bool drov_mp3_same_stream(const drov_mp3_header_t& a, const drov_mp3_header_t& b);
