// Re-encoding: the one MP3 decoder, and an encoder for every stream that re-encodes. The main thread only.
#pragma once

#include "client/core/bytes.hpp"
#include "client/core/config.hpp"
#include "client/core/input.hpp"
#include "client/core/pcm.hpp"

#include <cstddef>

// Notes whether any stream re-encodes.
void drov_reencode_init();

// Prepares for a new track, or a new sample rate within one. A failure ends the program.
void drov_reencode_reset(const drov_input_t& input);

// As drov_mp3_decoder_decode.
int drov_reencode_decode(drov_bytes_t bytes, drov_pcm_t pcm);

// As the drov_encoder_ functions, with the stream's encoder.
std::size_t drov_reencode_output_size(const drov_stream_t& stream, std::size_t samples);
int drov_reencode_encode(drov_stream_t& stream, drov_pcm_t pcm, drov_buffer_t output);
int drov_reencode_flush(drov_stream_t& stream, drov_buffer_t output);
int drov_reencode_drain(drov_stream_t& stream, drov_buffer_t output);

void drov_reencode_shutdown();
