// One track being read: what the track loop, the send loop and the readers share. The main thread only.
#pragma once

#include "client/core/bytes.hpp"
#include "client/core/pcm.hpp"
#include "platform/descriptor.hpp"

#include <cstddef>
#include <cstdint>

enum drov_input_type_t : std::uint8_t {
    DROV_INPUT_VORBIS = 0,
    DROV_INPUT_MP3 = 1,
    DROV_INPUT_MP4 = 2,
    DROV_INPUT_FLAC = 3,
};

// The answer of a reader's open function, which is given the input's first bytes for the length of the
// call, with the descriptor standing just behind them.
enum drov_probe_t {
    DROV_PROBE_TAKEN = 0,    // the reader has filled in the record
    DROV_PROBE_NOT_MINE = 1, // the input is left as it was, for the next reader
    DROV_PROBE_ERROR = -1,   // it cannot be played, and the last error says why
};

// The size of the header that the readers are shown, and the most of MP3 in a chunk.
constexpr std::size_t DROV_CHUNK_SIZE = 4096;

struct drov_input_t {
    drov_input_type_t type = DROV_INPUT_VORBIS;
    const char* path = nullptr; // the playlist's entry; "-" is standard input
    descriptor_t fd;
    std::int64_t filesize = 0; // 0 when unknown; a reader may shorten it
    std::int64_t bytes_read = 0;
    int bitrate = 0; // kbit/s; 0 when variable or unknown
    int samplerate = 0;
    int channels = 2;

    void* data = nullptr; // the reader's

    // Both reads answer a count, 0 at the end, and a negative number with the last error set.
    // Only Layer III input has the raw one; the decoded one counts samples per channel.
    int (*read)(drov_input_t& input, drov_buffer_t buffer) = nullptr;
    int (*readpcm)(drov_input_t& input, drov_pcm_t pcm) = nullptr;

    // Releases `data`. Called when the record goes.
    void (*close)(drov_input_t& input) = nullptr;

    ~drov_input_t() {
        if (close) {
            close(*this);
        }
    }
};

// For the readers.

bool drov_input_is_stdin(const drov_input_t& input);

// Reads from the descriptor like read(2). It waits for a silent pipe, and is a safe point for the shutdown.
std::ptrdiff_t drov_input_read_some(const drov_input_t& input, drov_buffer_t buffer);

// Reads at an offset and leaves the descriptor where it is.
std::ptrdiff_t drov_input_read_at(const drov_input_t& input, std::int64_t offset, drov_buffer_t buffer);

// False, with the last error set, for a sample rate that the encoder and the plug-ins must not be given.
bool drov_input_check_samplerate(const drov_input_t& input);
