#include "client/audio/reencode.hpp"

#include "client/audio/encoder.hpp"
#include "client/audio/mp3_decoder.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "platform/owned.hpp"

#include <lame/lame.h>
#include <utility>

namespace {

drov_mp3_decoder_t& decoder() {
    return immortal<drov_mp3_decoder_t>();
}

bool reset_encoder(drov_stream_t& stream, int input_rate) {
    if (stream.encoder && drov_encoder_input_rate(*stream.encoder) == input_rate) {
        return true;
    }
    drov_encoder_owner_t encoder =
        drov_encoder_open({input_rate, stream.samplerate, stream.bitrate, stream.channels == 1});
    if (!encoder) {
        return false;
    }
    if (stream.encoder) {
        drov_encoder_take_over(*encoder, *stream.encoder);
    }
    if (stream.samplerate <= 0) { // listeners' players do not follow a rate that changes
        stream.samplerate = drov_encoder_output_rate(*encoder);
    }
    stream.encoder = std::move(encoder);
    return true;
}

[[noreturn]] void give_up() {
    drov_log("%s", drov_log_get_error());
    drov_setup_shutdown();
}

} // namespace

void drov_reencode_init() {
    drov_config_t& config = drov_config();
    for (const drov_stream_t& stream : config.streams) {
        config.reencode_any = config.reencode_any || stream.reencode;
    }
    if (config.reencode_any) {
        drov_log_debug("Using LAME version %s", get_lame_version());
    }
}

void drov_reencode_reset(const drov_input_t& input) {
    if (!drov_mp3_decoder_reset(decoder())) {
        give_up();
    }
    for (drov_stream_t& stream : drov_config().streams) {
        if (stream.reencode && !reset_encoder(stream, input.samplerate)) {
            give_up();
        }
    }
}

int drov_reencode_decode(drov_bytes_t bytes, drov_pcm_t pcm) {
    return drov_mp3_decoder_decode(decoder(), bytes, pcm);
}

std::size_t drov_reencode_output_size(const drov_stream_t& stream, std::size_t samples) {
    return drov_encoder_output_size(*stream.encoder, samples);
}

int drov_reencode_encode(drov_stream_t& stream, drov_pcm_t pcm, drov_buffer_t output) {
    return drov_encoder_encode(*stream.encoder, pcm, output);
}

int drov_reencode_flush(drov_stream_t& stream, drov_buffer_t output) {
    return drov_encoder_flush(*stream.encoder, output);
}

int drov_reencode_drain(drov_stream_t& stream, drov_buffer_t output) {
    return drov_encoder_drain(*stream.encoder, output);
}

void drov_reencode_shutdown() {
    for (drov_stream_t& stream : drov_config().streams) {
        stream.encoder.reset();
    }
}
