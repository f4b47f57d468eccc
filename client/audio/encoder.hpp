// One stream's MP3 encoder, for input at one sample rate.
#pragma once

#include "client/core/bytes.hpp"
#include "client/core/pcm.hpp"
#include "platform/owned.hpp"

#include <cstddef>

// Of the negative answers below, the one that is no error of the encoder.
constexpr int DROV_ENCODE_BUFFER_TOO_SMALL = -1;

struct drov_encoder_settings_t {
    int input_rate;
    int output_rate; // the encoder chooses, if this is not above 0
    int bitrate;     // kbit/s
    bool is_mono;    // the mix of both input channels
};

struct drov_encoder_t;

void drov_encoder_close(drov_encoder_t* encoder);
using drov_encoder_owner_t = owned<drov_encoder_t, drov_encoder_close>;

// None with the last error set.
drov_encoder_owner_t drov_encoder_open(const drov_encoder_settings_t& settings);

int drov_encoder_input_rate(const drov_encoder_t& encoder);
int drov_encoder_output_rate(const drov_encoder_t& encoder);

// Lets a new encoder carry on where one with the same output left off, without a gap or a damaged frame.
void drov_encoder_take_over(drov_encoder_t& encoder, drov_encoder_t& previous);

// The most that so many samples can add to the output, a few frames aside.
std::size_t drov_encoder_output_size(const drov_encoder_t& encoder, std::size_t samples);

// Both answer the bytes of MP3 that are ready, which may be none. A flush completes the frames that have
// been begun, and the encoder goes on from there.
int drov_encoder_encode(drov_encoder_t& encoder, drov_pcm_t pcm, drov_buffer_t output);
int drov_encoder_flush(drov_encoder_t& encoder, drov_buffer_t output);

// A flush that also gives the last 50 ms or so, which otherwise come out only when more samples follow.
// It ends them with a little silence.
int drov_encoder_drain(drov_encoder_t& encoder, drov_buffer_t output);
