/*
 * Decodes Ogg Vorbis, chained files included, from a stream that only goes forward. vorbisfile
 * pulls bytes through read_input, refill has it decode one block into the state's buffer, and
 * reads hand out samples from there until it is empty. When a block belongs to a new link, the
 * input record is brought up to date before the samples leave. The state holds the record's
 * address and vorbisfile holds the state's, so neither may move between open and close.
 */
#include "client/readers/vorbis_reader.hpp"

#include "client/audio/reencode.hpp"
#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"
#include "client/readers/comments.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace {

constexpr int current_link = -1;

struct drov_vorbis_state_t {
    drov_input_t* input = nullptr;
    int read_error = 0; // vorbisfile would report it as the end of the input

    OggVorbis_File storage{};
    // Null until the open has succeeded: a failed ov_open_callbacks clears `storage` itself, so
    // ov_clear is not run for it here.
    owned<OggVorbis_File, ov_clear> decoder; // `storage`, once it is open
    int link = 0;

    std::array<std::int16_t, 2048> pcm{}; // one read of the decoder, interleaved
    // A view into `pcm`, so refill may run only when it is empty: the decoder writes over the
    // buffer.
    std::span<const std::int16_t> unread;
};

drov_vorbis_state_t& state_of(void* data) {
    return *static_cast<drov_vorbis_state_t*>(data);
}

std::size_t read_input(void* buffer, std::size_t size, std::size_t count, void* data) {
    drov_vorbis_state_t& state = state_of(data);
    const std::ptrdiff_t length =
        drov_input_read_some(*state.input, {static_cast<std::uint8_t*>(buffer), size * count});
    if (length < 0) {
        // Saved at once, before another call can change errno; refill turns it into the failure of
        // the track.
        state.read_error = errno;
        return 0;
    }
    errno = 0; // which is how vorbisfile tells the end from an error
    return length / size;
}

void store_open_error(int code) {
    switch (code) {
    case OV_EREAD:
        return drov_log_error("Read error opening vorbis file");
    case OV_EVERSION:
        return drov_log_error("Vorbis version mismatch");
    case OV_EBADHEADER:
        return drov_log_error("Invalid vorbis header");
    default:
        return drov_log_error("Error in ov_open: %d", code);
    }
}

void drov_vorbis_read_comments(const drov_vorbis_state_t& state) {
    const vorbis_comment* comments = ov_comment(state.decoder.get(), current_link);
    if (!comments) {
        return;
    }
    drov_comments_t found;
    for (const char* comment : std::span(comments->user_comments, comments->comments)) {
        drov_log_debug("Vorbis comment found: %s", comment);
        drov_comments_add(found, comment);
    }
    drov_metadata_set(found.artist, found.title);
}

// Bits per second, from the time on the file's last page. 0 unless that page belongs to the current link.
long average_bitrate(const drov_input_t& input, OggVorbis_File* decoder, long rate) {
    // An Ogg page has at most 27 bytes of header, 255 of segment table and 255 * 255 of data: 27 +
    // 255 + 65,025 = 65,307. A tail of that size therefore holds the whole last page of a file
    // that ends with one.
    constexpr std::int64_t longest_page = 65'307;
    const std::int64_t size = std::min(input.filesize, longest_page);

    ogg_sync_state sync{};
    ogg_sync_init(&sync);
    const owned<ogg_sync_state, ogg_sync_clear> sync_owner{&sync};
    auto* tail = reinterpret_cast<std::uint8_t*>(ogg_sync_buffer(&sync, size));
    // Read by offset, since vorbisfile must go on from where the descriptor stands. On a pipe
    // `filesize` and `size` are 0, and so is the answer.
    if (!tail || drov_input_read_at(input, input.filesize - size, drov_buffer_t(tail, size)) != size) {
        return 0;
    }
    ogg_sync_wrote(&sync, size);

    std::int64_t samples = 0;
    ogg_page page{};
    for (long length = -1; length != 0;) { // negative for bytes that are no page
        length = ogg_sync_pageseek(&sync, &page);
        if (length > 0) {
            // Each page replaces the result of the one before, so the last one counts. A page on
            // which no packet ends has position -1, which the final test turns into 0.
            samples = ogg_page_serialno(&page) == decoder->current_serialno ? ogg_page_granulepos(&page) : 0;
        }
    }
    // With 4,000,000 bytes left and 11,025,000 samples at 44,100 Hz, 32,000,000 bits over 250
    // seconds make 128,000.
    const double bits = 8.0 * static_cast<double>(input.filesize - ov_raw_tell(decoder));
    const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
    return samples > 0 ? static_cast<long>(std::clamp<double>(bits / seconds, 0, INT_MAX)) : 0;
}

// Describes the current link in the input record. False with the last error set.
bool drov_vorbis_read_info(drov_input_t& input, const drov_vorbis_state_t& state) {
    const vorbis_info* info = ov_info(state.decoder.get(), current_link);
    if (!info) {
        drov_log_error("Vorbis: error reading vorbis info");
        return false;
    }
    if (info->channels < 1) {
        drov_log_error("Vorbis: Cannot decode, %d channels of audio data!", info->channels);
        return false;
    }
    const auto as_int = [](long number) { return static_cast<int>(std::clamp<long>(number, 0, INT_MAX)); };
    // An unset nominal rate of -1 becomes 0 here, as does one below 1,000, and the average is
    // worked out instead.
    input.bitrate = as_int(info->bitrate_nominal / 1000);
    if (input.bitrate == 0) {
        input.bitrate = as_int(average_bitrate(input, state.decoder.get(), info->rate) / 1000);
    }
    input.samplerate = as_int(info->rate);
    input.channels = info->channels;
    drov_log_debug("Ogg vorbis file found, version %d, %d kbps, %d channels, %ld Hz", info->version,
                   input.bitrate, info->channels, info->rate);
    drov_vorbis_read_comments(state);
    return true;
}

// The first link has number 0, as `state.link` has at the start, so it does not come through here;
// the send loop's begin_track resets and announces for it.
bool enter_link(drov_input_t& input, drov_vorbis_state_t& state, int link) {
    state.link = link;
    drov_log_debug("New Ogg link found in bitstream");
    if (!drov_vorbis_read_info(input, state) || !drov_input_check_samplerate(input)) {
        return false;
    }
    drov_reencode_reset(input);
    drov_metadata_update(DROV_UPDATE_NOW);
    return true;
}

// Answers as a read does.
int refill(drov_input_t& input, drov_vorbis_state_t& state) {
    int link = 0;
    const auto decode = [&] {
        return ov_read(state.decoder.get(), reinterpret_cast<char*>(state.pcm.data()), sizeof state.pcm,
                       std::endian::native == std::endian::big, sizeof(std::int16_t), 1, &link);
    };
    long length = decode();
    for (; length == OV_HOLE; length = decode()) {
        drov_log_error("Skipping bad vorbis data");
    }

    // Tested before the length alone is judged, because a failed read can give 0, just as the end
    // does.
    if (length <= 0 && state.read_error != 0) {
        drov_log_error("Error reading Vorbis stream: %s", drov_util_strerror(state.read_error));
        return -1;
    }
    if (length < 0) {
        drov_log_error("ov_read returned an error: %ld", length);
        return -1;
    }
    // This comes before the samples are handed out, because they are split by `input.channels`,
    // which must be the new link's by then. One ov_read never mixes two links.
    if (length > 0 && link != state.link && !enter_link(input, state, link)) {
        return -1;
    }
    state.unread = std::span(state.pcm).first(length / sizeof(std::int16_t));
    input.bytes_read = ov_raw_tell(state.decoder.get());
    return static_cast<int>(length);
}

int drov_vorbis_readpcm(drov_input_t& input, drov_pcm_t pcm) {
    drov_vorbis_state_t& state = state_of(input.data);
    if (state.unread.empty()) {
        if (const int length = refill(input, state); length <= 0) {
            return length;
        }
    }
    const std::size_t count = drov_pcm_deinterleave(state.unread, input.channels, pcm);
    // A full stereo buffer holds 2,048 values, 1,024 a channel. If 576 a channel are taken, 1,152
    // values go and 896 wait for the next call.
    state.unread = state.unread.subspan(count * input.channels);
    return static_cast<int>(count);
}

void drov_vorbis_close(drov_input_t& input) {
    delete &state_of(input.data);
}

} // namespace

drov_probe_t drov_vorbis_open(drov_input_t& input, drov_bytes_t header) {
    std::unique_ptr<drov_vorbis_state_t> state = try_new<drov_vorbis_state_t>();
    if (!state) {
        drov_log_error("Malloc failed in drov_vorbis_open");
        return DROV_PROBE_ERROR;
    }
    state->input = &input;

    // Read as a stream. If it can seek, vorbisfile first surveys the whole chain, and then skips a first link
    // of one page, and leaks the links' headers when one of them is damaged.
    const int code = ov_open_callbacks(state.get(), &state->storage, drov_bytes_as_text(header).data(),
                                       std::ssize(header), {read_input, nullptr, nullptr, nullptr});
    // read_input may have moved the descriptor by now, so this reader has to stay the last in the
    // list.
    if (code == OV_ENOTVORBIS) {
        return DROV_PROBE_NOT_MINE;
    }
    if (code != 0) {
        store_open_error(code);
        return DROV_PROBE_ERROR;
    }
    state->decoder.reset(&state->storage);
    if (!drov_vorbis_read_info(input, *state)) {
        return DROV_PROBE_ERROR;
    }

    input.type = DROV_INPUT_VORBIS;
    input.data = state.release();
    input.readpcm = drov_vorbis_readpcm;
    input.close = drov_vorbis_close;
    return DROV_PROBE_TAKEN;
}
