/*
 * Decodes the AAC track of an MP4 file into PCM with FAAD. The open makes the cheap tests first,
 * has the container code find the track, sets up the decoder from that track's configuration, and
 * fills in the input record last, when nothing can fail any more. From then on each read takes
 * samples from the container until one yields sound, and the close frees both the decoder and the
 * file.
 */
#include "client/readers/mp4_reader.hpp"

#include "client/core/log.hpp"
#include "client/readers/mp4_container.hpp"
#include "platform/owned.hpp"

#include <neaacdec.h>

namespace {

struct drov_mp4_state_t {
    drov_mp4_file_owner_t file;
    owned<void, NeAACDecClose> decoder;
};

drov_probe_t refuse(const char* reason) {
    drov_log_error("drov_mp4_open: %s", reason);
    return DROV_PROBE_ERROR;
}

int drov_mp4_readpcm(drov_input_t& input, drov_pcm_t pcm) {
    const auto& state = *static_cast<drov_mp4_state_t*>(input.data);
    // A sample that decodes to nothing must not end the call with 0, which the send loop takes for
    // the end of the track.
    for (;;) {
        const std::optional<drov_mp4_sample_t> sample = drov_mp4_file_read(*state.file);
        if (!sample) {
            drov_log_error("Error reading MP4");
            return -1;
        }
        if (sample->bytes.empty()) {
            return 0;
        }
        // A place in the file, not a sum of the bytes read, so it also covers what lies between
        // samples.
        input.bytes_read = sample->end;

        NeAACDecFrameInfo frame{};
        const void* decoded =
            NeAACDecDecode(state.decoder.get(), &frame, sample->bytes.data(), sample->bytes.size());
        if (frame.error != 0) {
            drov_log_error("Error decoding MP4: %s", NeAACDecGetErrorMessage(frame.error));
            return -1;
        }
        if (decoded && frame.samples > 0 && frame.channels > 0) { // the first sample only primes the decoder
            // `frame.samples` counts all channels together: 1,024 for each of two makes 2,048. The
            // cast relies on FAAD's default output of 16 bits, as no other is asked for.
            const std::span samples(static_cast<const std::int16_t*>(decoded), frame.samples);
            return static_cast<int>(drov_pcm_deinterleave(samples, frame.channels, pcm));
        }
    }
}

void drov_mp4_close(drov_input_t& input) {
    delete static_cast<drov_mp4_state_t*>(input.data);
}

} // namespace

drov_probe_t drov_mp4_open(drov_input_t& input, drov_bytes_t header) {
    if (input.filesize == 0 || drov_input_is_stdin(input) || !drov_mp4_begins_with_box(header)) {
        return DROV_PROBE_NOT_MINE;
    }
    if (!drov_mp4_load_library()) {
        return DROV_PROBE_ERROR;
    }
    std::unique_ptr<drov_mp4_state_t> state = try_new<drov_mp4_state_t>();
    if (!state) {
        drov_log_error("Malloc failed in drov_mp4_open");
        return DROV_PROBE_ERROR;
    }
    state->file = drov_mp4_file_open(input);
    // Not an error, so the readers after this one still get their try.
    if (!state->file) {
        return DROV_PROBE_NOT_MINE;
    }

    const std::optional<drov_mp4_track_t> track = drov_mp4_file_find_audio(*state->file);
    if (!track) {
        return refuse("No audio track found");
    }
    if (track->decoder_config.empty()) {
        return refuse("No audio format information found");
    }
    state->decoder.reset(NeAACDecOpen());
    if (!state->decoder) {
        return refuse("Could not get a FAAD handle");
    }
    unsigned long samplerate = 0;
    unsigned char channels = 0;
    if (NeAACDecInit2(state->decoder.get(), track->decoder_config.data(), track->decoder_config.size(),
                      &samplerate, &channels) != 0) {
        return refuse("Could not initialise FAAD");
    }
    drov_log_debug("Found MP4 audio at track %u, sample rate %lu, %u channels", track->id, samplerate,
                   channels);
    if (channels != 2) { // it reports mono as 2 as well
        return refuse("Bad number of channels");
    }

    input.type = DROV_INPUT_MP4;
    input.samplerate = static_cast<int>(samplerate);
    input.channels = channels;
    input.data = state.release();
    // `read` stays unset, which is how the send loop knows to ask for PCM.
    input.readpcm = drov_mp4_readpcm;
    input.close = drov_mp4_close;
    return DROV_PROBE_TAKEN;
}
