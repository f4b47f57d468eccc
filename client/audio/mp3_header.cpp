#include "client/audio/mp3_header.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

// By MPEG-1 or later, layer, and index.
constexpr short bitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// MPEG-1's; each later version halves them.
constexpr int samplerates[3] = {44100, 48000, 32000};

// By the two version bits.
constexpr int versions[4] = {2, -1, 1, 0};

constexpr int mono = 3;

// Whether the frame was cut short, and a tag put behind it. The marks are long enough never to occur in
// audio.
bool runs_into_tag(drov_bytes_t frame) {
    using namespace std::string_view_literals;
    constexpr std::array marks{"APETAGEX"sv, "ID3\3\0\0\0"sv, "ID3\4\0\0\0"sv};
    return std::any_of(marks.begin(), marks.end(), [&](std::string_view mark) {
        return memmem(frame.data(), frame.size(), mark.data(), mark.size()) != nullptr;
    });
}

} // namespace

bool drov_mp3_parse_header(drov_bytes_t bytes, drov_mp3_header_t& header) {
    if (bytes.size() < DROV_MP3_HEADER_SIZE || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) {
        return false;
    }
    const int bitrate_index = bytes[2] >> 4;
    const int samplerate_index = bytes[2] >> 2 & 3;
    header.version = versions[bytes[1] >> 3 & 3];
    header.layer = 4 - (bytes[1] >> 1 & 3);
    header.emphasis = bytes[3] & 3;
    if (header.version < 0 || header.layer == 4 || bitrate_index == 15 || samplerate_index == 3 ||
        header.emphasis == 2) {
        return false;
    }
    header.error_protection = ~bytes[1] & 1;
    header.bitrate = bitrates[header.version == 0 ? 0 : 1][header.layer - 1][bitrate_index];
    header.samplerate = samplerates[samplerate_index] >> header.version;
    header.padding = bytes[2] >> 1 & 1;
    header.private_bit = bytes[2] & 1;
    header.mode = bytes[3] >> 6;
    header.mode_extension = bytes[3] >> 4 & 3;
    header.copyright_bit = bytes[3] >> 3 & 1;
    header.original_bit = bytes[3] >> 2 & 1;
    header.channels = header.mode == mono ? 1 : 2;
    return true;
}

std::size_t drov_mp3_frame_length(const drov_mp3_header_t& header) {
    if (header.bitrate == 0) {
        return 0;
    }
    if (header.layer == 1) { // counted in slots of four bytes
        return std::size_t{4} * (12000 * header.bitrate / header.samplerate + header.padding);
    }
    const bool is_half_frame = header.layer == 3 && header.version > 0;
    return (is_half_frame ? 72000 : 144000) * header.bitrate / header.samplerate + header.padding;
}

std::size_t drov_mp3_frame_at(drov_bytes_t bytes, drov_mp3_header_t& header) {
    return drov_mp3_parse_header(bytes, header) ? drov_mp3_frame_length(header) : 0;
}

bool drov_mp3_same_stream(const drov_mp3_header_t& a, const drov_mp3_header_t& b) {
    return a.version == b.version && a.layer == b.layer && a.samplerate == b.samplerate;
}

drov_mp3_run_t drov_mp3_run_at(drov_bytes_t bytes) {
    drov_mp3_run_t run;
    drov_mp3_header_t header{};
    std::size_t length = drov_mp3_frame_at(bytes, header);
    run.first = header;
    while (length > 0 && length <= bytes.size() && drov_mp3_same_stream(run.first, header) &&
           !runs_into_tag(bytes.first(length))) {
        ++run.frames;
        run.length += length;
        bytes = bytes.subspan(length);
        length = drov_mp3_frame_at(bytes, header);
    }
    run.is_open = bytes.size() < std::max(length, DROV_MP3_HEADER_SIZE);
    return run;
}

// In a cover picture, one place in 140,000 looks like a header of a given stream, so two in a row are proof.
// Quiet PCM audio is full of 0xFF bytes, and often has three or four of some stream or other.
bool drov_mp3_is_confirmed(const drov_mp3_run_t& run, const std::optional<drov_mp3_header_t>& known,
                           bool ends_input) {
    if (known && drov_mp3_same_stream(*known, run.first)) {
        return run.frames >= (ends_input ? 1 : 2);
    }
    return run.frames >= (ends_input ? 3 : DROV_MP3_SURE_RUN);
}
