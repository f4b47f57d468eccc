// Decodes the frames that the MP3 reader has confirmed; it believes every header itself. LAME's decoder is
// given whole frames, one at a time: from a larger piece it keeps frames back.
#pragma once

#include "client/audio/mp3_header.hpp"
#include "client/core/bytes.hpp"
#include "client/core/pcm.hpp"
#include "platform/owned.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <lame/lame.h>
#include <optional>

struct drov_mp3_decoder_t {
    owned<hip_global_flags, hip_decode_exit> hip;
    std::array<std::uint8_t, DROV_MP3_LONGEST_FRAME> frame; // the one being collected
    std::size_t frame_bytes = 0;
    std::optional<drov_mp3_header_t> format; // of the track's latest frame
    int barren_frames = 0;                   // in a row, that gave no samples
};

// Starts a stream, whose first frame sets the layer and the sample rate: other frames are left out.
// False with the last error set.
bool drov_mp3_decoder_reset(drov_mp3_decoder_t& decoder);

// Answers the samples per channel of the frames that these bytes complete, as far as they fit; all of a
// chunk fit into DROV_PCM_SAMPLES. -1, with the last error set, when every frame was damaged.
int drov_mp3_decoder_decode(drov_mp3_decoder_t& decoder, drov_bytes_t bytes, drov_pcm_t pcm);
