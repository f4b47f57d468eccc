// The MP3 stream format: forwards Layer III frames, drops everything between them, and counts their time.
#pragma once

#include "libbrell/connection.hpp"

#include <cstdint>
#include <span>

struct brell_mp3_header_t {
    int sync;
    int layer;   // 0 to 2 for Layers I to III, 3 reserved
    int version; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int protection;
    int bitrate_index;
    int samplerate_index;
    int padding;
    int private_bit;
    int mode;
    int mode_extension;
    int copyright_bit;
    int original_bit;
    int emphasis;
    int channels;
    int bitrate;    // kbit/s; 0 for free format and for the forbidden index
    int samplerate; // Hz; 0 for the reserved index
    int samples_per_frame;
    int frame_length; // bytes, by the rule of Layer III
};

// The first byte on the wire is the top byte of the word.
void brell_mp3_parse_header(brell_mp3_header_t& header, std::uint32_t word);
bool brell_mp3_header_valid(std::uint32_t word, brell_mp3_header_t& header);

// Installs the two functions below in the record.
int brell_mp3_open(brell_t& self);
int brell_mp3_send(brell_t& self, std::span<const std::uint8_t> audio);
void brell_mp3_close(brell_t& self);
