// Cuts an MP4 file into the samples of its first audio track, with libavformat. That library costs 30 MB
// and a slow start, so it is loaded only when it is needed. It reads through the input's descriptor and can
// open nothing else.
#pragma once

#include "client/core/bytes.hpp"
#include "client/core/input.hpp"
#include "platform/owned.hpp"

#include <cstdint>
#include <optional>

struct drov_mp4_file_t;

void drov_mp4_file_close(drov_mp4_file_t* file);
using drov_mp4_file_owner_t = owned<drov_mp4_file_t, drov_mp4_file_close>;

bool drov_mp4_begins_with_box(drov_bytes_t header);

// False with the last error set.
bool drov_mp4_load_library();

// After the library has been loaded. None when the input is no MP4 file; the descriptor is not moved.
drov_mp4_file_owner_t drov_mp4_file_open(const drov_input_t& input);

struct drov_mp4_track_t {
    unsigned id;
    drov_buffer_t decoder_config; // the file's; empty unless the track is AAC
};

// Chooses the track that is read from now on.
std::optional<drov_mp4_track_t> drov_mp4_file_find_audio(drov_mp4_file_t& file);

struct drov_mp4_sample_t {
    drov_buffer_t bytes; // valid until the next read; empty at the end of the track
    std::int64_t end;    // its place in the file
};

// None when the next sample cannot be read.
std::optional<drov_mp4_sample_t> drov_mp4_file_read(drov_mp4_file_t& file);
