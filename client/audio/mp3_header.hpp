// The header of an MPEG audio frame, of any version and layer, and how a frame is told from junk.
#pragma once

#include "client/core/bytes.hpp"

#include <cstddef>
#include <optional>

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

// Whole frames of one stream that follow each other directly.
struct drov_mp3_run_t {
    drov_mp3_header_t first{};
    std::size_t frames = 0;
    std::size_t length = 0; // in bytes
    bool is_open = false;   // more bytes could make it longer
};

// The run with which the bytes begin. It may be empty.
drov_mp3_run_t drov_mp3_run_at(drov_bytes_t bytes);

// No more frames than this are needed to confirm a run.
constexpr std::size_t DROV_MP3_SURE_RUN = 8;

// The rule for whatever is found by searching: whether a run is too long to be chance. A shorter one will do
// if it belongs to a stream that the input is known to hold, or if the input ends exactly with it.
bool drov_mp3_is_confirmed(const drov_mp3_run_t& run, const std::optional<drov_mp3_header_t>& known,
                           bool ends_input);
