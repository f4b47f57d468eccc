#include "client/send_loop.hpp"

#include "client/audio/encoder.hpp"
#include "client/audio/reencode.hpp"
#include "client/control/cue.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"
#include "libbrell/brell.hpp"
#include "platform/clock.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int most_errors_in_a_row = 10;
constexpr unsigned pause_after_error_ms = 999;

constexpr std::size_t output_step = 32'768;
constexpr std::size_t output_reserve = 7200; // for frames that the encoder has held back

std::array<std::int16_t, DROV_PCM_SAMPLES> drov_pcm_left;
std::array<std::int16_t, DROV_PCM_SAMPLES> drov_pcm_right;

struct track_t {
    drov_config_t& config;
    drov_input_t& input;
    bool has_audio = false;

    // The chunk being sent.
    drov_bytes_t raw{};
    drov_pcm_t pcm{};

    // Takes each encoder's output in turn. It only grows.
    std::unique_ptr<std::uint8_t[]> output_storage{};
    drov_buffer_t output{};
};

enum class offer_t { taken, refused, track_failed };

// Monotonic, so that setting the date back cannot keep a stream off the air.
std::int64_t current_second() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int drov_stream_connect(drov_stream_t& stream) {
    if (current_second() < stream.next_attempt) {
        return -1;
    }
    brell_t* connection = stream.connection.get();
    const char* host = drov_util_nullstr(brell_get_host(connection));
    const int port = brell_get_port(connection);
    const char* mount = drov_util_nullstr(brell_get_mount(connection));
    const char* slash = mount[0] == '/' ? "" : "/";

    if (brell_open(connection) != BRELL_ERROR_NONE) {
        drov_log_error("Mount failed on http://%s:%d%s%s, error: %s", host, port, slash, mount,
                       brell_get_error(connection));
        stream.next_attempt = current_second() + 1;
        ++stream.errors;
        return -1;
    }
    drov_log("Mounted on http://%s:%d%s%s", host, port, slash, mount);
    return 0;
}

int drov_stream_send(drov_stream_t& stream, drov_bytes_t bytes) {
    brell_t* connection = stream.connection.get();
    if (brell_get_connected(connection) != BRELL_ERROR_CONNECTED) {
        if (drov_stream_connect(stream) < 0) {
            return -1;
        }
        drov_metadata_update(DROV_UPDATE_DELAYED);
    }

    brell_sync(connection);
    if (brell_send(connection, bytes) != BRELL_ERROR_NONE) {
        drov_log_error("Libbrell reported send error, disconnecting: %s", brell_get_error(connection));
        brell_close(connection);
        ++stream.errors;
        return -1;
    }
    stream.errors = 0;
    return 0;
}

bool drov_stream_needs_reencode(const drov_input_t& input, const drov_stream_t& stream) {
    return !input.read || input.bitrate != stream.bitrate ||
           (stream.samplerate > 0 && stream.samplerate != input.samplerate) ||
           (stream.channels > 0 && stream.channels != input.channels);
}

bool is_reencoded(const track_t& track, const drov_stream_t& stream) {
    return stream.reencode &&
           (!track.config.plugins.empty() || drov_stream_needs_reencode(track.input, stream));
}

// It can become true in the middle of a track, with a change of the sample rate.
bool needs_pcm(const track_t& track) {
    return std::any_of(track.config.streams.begin(), track.config.streams.end(),
                       [&](const drov_stream_t& stream) { return is_reencoded(track, stream); });
}

bool allocate_output(track_t& track, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> storage = try_new_array<std::uint8_t>(size);
    if (!storage) {
        return false;
    }
    track.output_storage = std::move(storage);
    track.output = {track.output_storage.get(), size};
    return true;
}

bool grow_output(track_t& track, std::size_t size) {
    const bool has_grown = allocate_output(track, size);
    if (has_grown) {
        drov_log_debug("Grew output buffer to %zu bytes", size);
    }
    return has_grown;
}

// The bytes of MP3 that the chunk gives for this stream, or -1 when the track cannot go on.
int encode_chunk(track_t& track, drov_stream_t& stream) {
    if (track.pcm.size() == 0) {
        return 0;
    }
    const std::size_t room = drov_reencode_output_size(stream, track.pcm.size());
    if (room + output_reserve > track.output.size() && !grow_output(track, 2 * room + output_reserve)) {
        drov_log_error("Error growing output buffer, aborting track");
        return -1;
    }

    const int length = drov_reencode_encode(stream, track.pcm, track.output);
    if (length < DROV_ENCODE_BUFFER_TOO_SMALL) {
        drov_log_error("Reencoding error, aborting track");
        return -1;
    }
    if (length == DROV_ENCODE_BUFFER_TOO_SMALL && !grow_output(track, track.output.size() + output_step)) {
        drov_log_debug("%zu byte output buffer is too small", track.output.size());
    }
    return std::max(length, 0);
}

offer_t offer_chunk(track_t& track, drov_stream_t& stream) {
    drov_bytes_t bytes = track.raw;
    if (is_reencoded(track, stream)) {
        const int length = encode_chunk(track, stream);
        if (length <= 0) {
            return length == 0 ? offer_t::taken : offer_t::track_failed;
        }
        bytes = track.output.first(length);
    }
    return drov_stream_send(stream, bytes) == 0 ? offer_t::taken : offer_t::refused;
}

void report_refusal(const drov_stream_t& stream) {
    if (stream.errors > most_errors_in_a_row) {
        drov_log("Too many stream errors, giving up");
        drov_setup_shutdown();
    }
    drov_log("Error during send: %s", drov_log_get_error());
}

// Offers the chunk to all streams until one has taken it. False when the track cannot go on.
bool send_chunk(track_t& track) {
    for (;;) {
        drov_setup_shutdown_if_requested();
        bool is_taken = false;
        for (drov_stream_t& stream : track.config.streams) {
            const offer_t outcome = offer_chunk(track, stream);
            if (outcome == offer_t::track_failed) {
                return false;
            }
            if (outcome == offer_t::refused) {
                report_refusal(stream);
                drov_setup_shutdown_if_requested(); // every further dead server could take ten seconds
            }
            is_taken = is_taken || outcome == offer_t::taken;
        }
        if (is_taken) {
            return true;
        }
        // Only now that no stream is on the air: a pause would put one behind for good.
        for (std::size_t failed = track.config.streams.size(); failed > 0; --failed) {
            drov_setup_shutdown_if_requested();
            DosSleep(pause_after_error_ms);
        }
    }
}

// Makes the next chunk the track's, decoded and through the plug-ins if need be. Answers as the read did.
int read_chunk(track_t& track, drov_buffer_t buffer) {
    drov_input_t& input = track.input;
    const drov_pcm_t pcm{drov_pcm_left, drov_pcm_right};

    const int count = input.read ? input.read(input, buffer) : input.readpcm(input, pcm);
    if (count <= 0) {
        return count;
    }
    const bool is_decoded = needs_pcm(track);
    int samples = count;
    if (input.read) {
        track.raw = buffer.first(count);
        samples = is_decoded ? std::max(drov_reencode_decode(track.raw, pcm), 0) : 0;
    }
    track.has_audio = track.has_audio || samples > 0 || !is_decoded;

    for (const drov_plugin_t* plugin : track.config.plugins) {
        if (samples > 0) {
            samples = plugin->process(pcm.first(samples));
        }
    }
    track.pcm = pcm.first(samples);
    return count;
}

void send_output(const track_t& track, drov_stream_t& stream, int length) {
    if (length > 0) {
        drov_stream_send(stream, track.output.first(length));
    }
}

bool begin_track(track_t& track) {
    drov_config_t& config = track.config;
    if (config.reencode_any) {
        drov_reencode_reset(track.input);
        for (const drov_plugin_t* plugin : config.plugins) {
            plugin->new_track(track.input);
        }
        if (!allocate_output(track, output_step)) {
            drov_log_error("Error allocating encode buffer");
            return false;
        }
    }
    for (drov_stream_t& stream : config.streams) {
        // This track goes past the encoder, which would keep the end of the one before until a later one.
        if (stream.reencode && !is_reencoded(track, stream)) {
            send_output(track, stream, drov_reencode_drain(stream, track.output));
        }
        stream.errors = 0;
    }

    // Cleared before the announcement, so that a skip which answers it is never lost.
    drov_stream_clear_skip();
    drov_log("Playing %s", track.input.path);
    drov_metadata_update(DROV_UPDATE_NOW);
    return true;
}

// With a plug-in the encoders run on into the next track. Without, that track may be sent as it is, so
// their last frames are completed now.
void flush_encoders(track_t& track) {
    for (drov_stream_t& stream : track.config.streams) {
        if (track.config.plugins.empty() && is_reencoded(track, stream)) {
            send_output(track, stream, drov_reencode_flush(stream, track.output));
        }
    }
}

// Until the end or a skip. False, with the last error set, when the track fails.
bool play_chunks(track_t& track) {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> buffer{};
    while (!drov_stream_is_skip_requested()) {
        drov_setup_shutdown_if_requested();
        const int count = read_chunk(track, buffer);
        if (count < 0) {
            drov_log_error("Read error: %s", drov_log_get_error());
            return false;
        }
        if (count == 0) {
            drov_log_debug("Done sending");
            if (!track.has_audio) { // or a playlist of such tracks would spin for ever
                drov_log_error("The track holds no audio");
            }
            return track.has_audio;
        }
        if (!send_chunk(track)) {
            return false;
        }
        drov_cue_update(track.input);
    }
    return true;
}

} // namespace

int drov_stream_play(drov_config_t& config, drov_input_t& input) {
    track_t track{config, input};
    if (!begin_track(track)) {
        return -1;
    }
    if (play_chunks(track)) {
        flush_encoders(track);
        return 0;
    }
    const std::string reason = drov_log_get_error(); // a send that fails would replace it
    flush_encoders(track);
    drov_log_error("%s", reason.c_str());
    return -1;
}
