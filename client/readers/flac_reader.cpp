/*
 * Decodes FLAC with libFLAC, whose callbacks share one state object that reaches them as the
 * client pointer. Opening feeds the decoder the header bytes, checks for STREAMINFO, runs to the
 * end of the metadata and only then hands the state to the input. A later read points the state at
 * the caller's buffers and takes one decoding step, during which the decoder fetches bytes and
 * delivers samples through the callbacks.
 */
#include "client/readers/flac_reader.hpp"

#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"
#include "client/readers/comments.hpp"
#include "platform/owned.hpp"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <array>
#include <cerrno>

namespace {

using flac_decoder_t = owned<FLAC__StreamDecoder, FLAC__stream_decoder_delete>;

struct drov_flac_state_t {
    drov_input_t* input = nullptr;
    bool streaminfo_seen = false;
    bool has_read_error = false;

    // The decoder's first request takes all of the header bytes, so none outlasts the open.
    drov_bytes_t prebuffer;
    std::int64_t bytes_served = 0;

    drov_pcm_t pcm;        // the caller's, during a read
    std::size_t count = 0; // samples put there so far

    // Declared last, so it is destroyed first, while the state its callbacks point to still
    // exists.
    flac_decoder_t decoder;
};

drov_flac_state_t& state_of(void* data) {
    return *static_cast<drov_flac_state_t*>(data);
}

FLAC__StreamDecoderReadStatus drov_flac_read_callback(const FLAC__StreamDecoder* /*decoder*/,
                                                      FLAC__byte* buffer, std::size_t* size, void* data) {
    drov_flac_state_t& state = state_of(data);
    std::ptrdiff_t count = 0;
    if (!state.prebuffer.empty()) {
        count =
            std::copy_n(state.prebuffer.begin(), std::min(*size, state.prebuffer.size()), buffer) - buffer;
        state.prebuffer = state.prebuffer.subspan(count);
    } else if (state.streaminfo_seen) {
        // Until STREAMINFO has been seen the count stays 0, which ends the stream, so a probe of
        // some other format takes nothing from the input.
        count = drov_input_read_some(*state.input, {buffer, *size});
    }
    if (count < 0) {
        drov_log_error("Error reading FLAC stream: %s", drov_util_strerror(errno));
        // Stays set, so later reads fail too, and the decoder's follow-on errors are not logged.
        state.has_read_error = true;
        *size = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *size = count;
    state.bytes_served += count;
    return count > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                     : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// One decoding step can come here several times, with silence in place of frames that were lost.
FLAC__StreamDecoderWriteStatus drov_flac_write_callback(const FLAC__StreamDecoder* /*decoder*/,
                                                        const FLAC__Frame* frame,
                                                        const FLAC__int32* const* channels, void* data) {
    drov_flac_state_t& state = state_of(data);
    // What earlier frames of the same step have left free. A longer frame is cut to it, so nothing
    // is written past the caller's buffers.
    const drov_pcm_t room = state.pcm.from(state.count);
    const std::size_t count = std::min<std::size_t>(frame->header.blocksize, room.size());

    // Scales other depths to 16 bits: an 8-bit sample of 100 becomes 25600, and a 24-bit 0x123456
    // becomes 0x1234.
    const auto to_16_bits = [bits = static_cast<int>(frame->header.bits_per_sample)](FLAC__int32 sample) {
        return static_cast<std::int16_t>(bits < 16 ? sample << (16 - bits) : sample >> (bits - 16));
    };
    const FLAC__int32* left = channels[0];
    // Mono goes to both sides; of more than two channels, the first two are used.
    const FLAC__int32* right = channels[frame->header.channels > 1 ? 1 : 0];
    std::transform(left, left + count, room.left.begin(), to_16_bits);
    std::transform(right, right + count, room.right.begin(), to_16_bits);
    state.count += count;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void drov_flac_metadata_callback(const FLAC__StreamDecoder* /*decoder*/, const FLAC__StreamMetadata* block,
                                 void* data) {
    drov_flac_state_t& state = state_of(data);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
        state.input->samplerate = static_cast<int>(info.sample_rate);
        state.input->channels = static_cast<int>(info.channels);
        state.streaminfo_seen = true;
        drov_log_debug("Found FLAC file, %u Hz, %u channels, %u bits", info.sample_rate, info.channels,
                       info.bits_per_sample);
    } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
        const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
        drov_comments_t found;
        for (const auto& comment : std::span(comments.comments, comments.num_comments)) {
            // A null entry becomes an empty text, which has no equals sign and is passed over.
            drov_comments_add(found, drov_bytes_as_text({comment.entry, comment.entry ? comment.length : 0}));
        }
        drov_metadata_set(found.artist, found.title);
    }
}

// The decoder goes on at the next frame.
void drov_flac_error_callback(const FLAC__StreamDecoder* /*decoder*/, FLAC__StreamDecoderErrorStatus status,
                              void* data) {
    constexpr std::array texts{"FLAC lost sync", "Bad header in FLAC stream", "Bad CRC for FLAC frame"};
    if (!state_of(data).has_read_error) {
        drov_log_error("%s",
                       status < texts.size() ? texts[status] : "Unspecified error decoding FLAC stream");
    }
}

int drov_flac_readpcm(drov_input_t& input, drov_pcm_t pcm) {
    drov_flac_state_t& state = state_of(input.data);
    state.pcm = pcm;
    state.count = 0;
    const bool has_stepped = FLAC__stream_decoder_process_single(state.decoder.get());
    // Counts what the decoder has fetched, which can be ahead of the samples it has delivered.
    input.bytes_read = state.bytes_served;

    if (has_stepped && state.count > 0) {
        return static_cast<int>(state.count);
    }
    // The read callback has logged this already, so it must not reach the general message below.
    if (state.has_read_error) {
        return -1;
    }
    if (FLAC__stream_decoder_get_state(state.decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM) {
        return 0;
    }
    drov_log_error("Error reading FLAC stream");
    return -1;
}

void drov_flac_close(drov_input_t& input) {
    delete &state_of(input.data);
}

} // namespace

drov_probe_t drov_flac_open(drov_input_t& input, drov_bytes_t header) {
    std::unique_ptr<drov_flac_state_t> state = try_new<drov_flac_state_t>();
    if (!state) {
        drov_log_error("Malloc failed in drov_flac_open");
        return DROV_PROBE_ERROR;
    }
    state->input = &input;
    // A view, not a copy: the caller's bytes must last until the open returns.
    state->prebuffer = header;
    state->decoder.reset(FLAC__stream_decoder_new());
    FLAC__StreamDecoder* decoder = state->decoder.get();
    if (!decoder) {
        drov_log_error("drov_flac_open: Error allocating FLAC decoder");
        return DROV_PROBE_ERROR;
    }
    // By default libFLAC passes on STREAMINFO alone, and it takes this setting only before
    // initialisation.
    FLAC__stream_decoder_set_metadata_respond(decoder, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    // The four null callbacks are seek, tell, length and end of file, which a stream that is not
    // seekable can do without.
    if (FLAC__stream_decoder_init_stream(decoder, drov_flac_read_callback, nullptr, nullptr, nullptr, nullptr,
                                         drov_flac_write_callback, drov_flac_metadata_callback,
                                         drov_flac_error_callback,
                                         state.get()) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        drov_log_error("drov_flac_open: Error initializing FLAC decoder");
        return DROV_PROBE_ERROR;
    }

    // One step reads one metadata block, and the FLAC format puts STREAMINFO first.
    if (!FLAC__stream_decoder_process_single(decoder)) {
        drov_log_error("Could not find FLAC metadata header");
        return DROV_PROBE_NOT_MINE;
    }
    if (!state->streaminfo_seen) {
        drov_log_error("Could not find FLAC metadata header in prebuffer");
        return DROV_PROBE_NOT_MINE;
    }
    // The input may be read from here on. Header bytes still unserved count as an error, since the
    // view of them ends with this call.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder) || !state->prebuffer.empty()) {
        drov_log_error("Error seeking past FLAC metadata");
        return DROV_PROBE_ERROR;
    }

    // Nothing has failed, so the input takes over the state; on the earlier returns the unique
    // pointer frees it and the decoder.
    input.type = DROV_INPUT_FLAC;
    input.data = state.release();
    input.readpcm = drov_flac_readpcm;
    input.close = drov_flac_close;
    return DROV_PROBE_TAKEN;
}
