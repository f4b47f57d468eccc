/*
 * Turns MP3 bytes, cut anywhere, into 16-bit PCM with LAME's decoder. Bytes gather in the
 * decoder's frame buffer until one frame is whole, and an unfinished frame waits there for the
 * next call. A whole frame of the right stream goes to LAME, which is restarted first if it is
 * stuck, and its samples are added to a harvest that lasts for one call.
 */
#include "client/audio/mp3_decoder.hpp"

#include "client/core/log.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t most_samples_per_frame = 1152;

// More than the bit reservoir of the smallest frames can explain.
constexpr int most_barren_frames = 128;

struct harvest_t {
    drov_pcm_t room;
    std::size_t samples = 0;
    bool has_error = false;
};

bool restart(drov_mp3_decoder_t& decoder) {
    // The owner lets go of the handle before it is closed, so it cannot be closed twice. After a
    // failure the decoder is empty, and prepare_for tries again at the next frame.
    if (decoder.hip && hip_decode_exit(decoder.hip.release()) < 0) {
        drov_log_error("LAME: error shutting down decoder");
        return false;
    }
    decoder.hip.reset(hip_decode_init());
    if (!decoder.hip) {
        drov_log_error("LAME: error initialising decoder");
        return false;
    }
    hip_set_errorf(decoder.hip.get(), nullptr);
    hip_set_debugf(decoder.hip.get(), nullptr);
    hip_set_msgf(decoder.hip.get(), nullptr);
    decoder.barren_frames = 0;
    return true;
}

// LAME's decoder refuses frames whose channels differ from its first one's, and hoards what it refuses.
bool prepare_for(drov_mp3_decoder_t& decoder, const drov_mp3_header_t& header) {
    // Compared before the format is overwritten below. A track's first frame has no predecessor
    // and is compared with itself.
    const bool is_stuck = !decoder.hip || decoder.barren_frames > most_barren_frames ||
                          decoder.format.value_or(header).channels != header.channels;
    decoder.format = header;
    return !is_stuck || restart(decoder);
}

void decode_frame(drov_mp3_decoder_t& decoder, harvest_t& harvest) {
    std::array<std::int16_t, most_samples_per_frame> left;
    std::array<std::int16_t, most_samples_per_frame> right;

    // Counted in advance, and set back to 0 as soon as samples come out.
    ++decoder.barren_frames;
    // One empty answer proves nothing: the decoder also gives it when it has only read a header.
    for (int empty_answers = 0; empty_answers < 2; decoder.frame_bytes = 0) {
        // The loop's step also runs after a continue, so only the first call passes the frame.
        // Later ones pass 0 bytes and draw out what LAME still holds, until two answers in a row
        // are empty.
        mp3data_struct format{};
        const int count = hip_decode1_headers(decoder.hip.get(), decoder.frame.data(), decoder.frame_bytes,
                                              left.data(), right.data(), &format);
        if (count <= 0) {
            harvest.has_error = harvest.has_error || count < 0;
            ++empty_answers;
            continue;
        }
        const drov_pcm_t room = harvest.room.from(harvest.samples);
        // Samples beyond the caller's room are dropped.
        const std::size_t kept = std::min<std::size_t>(count, room.size());
        std::copy_n(left.begin(), kept, room.left.begin());
        // Mono sound fills both channels.
        std::copy_n(format.stereo == 2 ? right.begin() : left.begin(), kept, room.right.begin());
        harvest.samples += kept;
        empty_answers = 0;
        decoder.barren_frames = 0;
    }
}

} // namespace

bool drov_mp3_decoder_reset(drov_mp3_decoder_t& decoder) {
    decoder.frame_bytes = 0;
    decoder.format.reset();
    return restart(decoder);
}

int drov_mp3_decoder_decode(drov_mp3_decoder_t& decoder, drov_bytes_t bytes, drov_pcm_t pcm) {
    const auto collect = [&](std::size_t wanted) {
        // The inner minimum keeps the unsigned difference from wrapping. With 200 bytes kept from
        // the last call, a wanted header of 4 takes 0 more, and a frame of 417 then takes 217.
        const std::size_t count = std::min(wanted - std::min(wanted, decoder.frame_bytes), bytes.size());
        std::copy_n(bytes.begin(), count, decoder.frame.begin() + decoder.frame_bytes);
        decoder.frame_bytes += count;
        bytes = bytes.subspan(count);
        return decoder.frame_bytes >= wanted;
    };

    harvest_t harvest{pcm};
    while (collect(DROV_MP3_HEADER_SIZE)) {
        drov_mp3_header_t header{};
        const std::size_t length = drov_mp3_frame_at(decoder.frame, header);
        if (length == 0) {
            // No frame starts here, so the search moves on by a single byte.
            std::memmove(decoder.frame.data(), &decoder.frame[1], --decoder.frame_bytes);
        } else if (!collect(length)) {
            break;
        } else if (!drov_mp3_same_stream(decoder.format.value_or(header), header)) {
            decoder.frame_bytes = 0;
        } else if (prepare_for(decoder, header)) {
            decode_frame(decoder, harvest);
        } else {
            return -1;
        }
    }
    // An error counts only if the whole call gave no samples; otherwise the good frames are
    // returned.
    if (harvest.samples == 0 && harvest.has_error) {
        drov_log_error("Error decoding MPEG audio");
        return -1;
    }
    return static_cast<int>(harvest.samples);
}
