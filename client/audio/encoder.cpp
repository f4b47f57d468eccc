#include "client/audio/encoder.hpp"

#include "client/core/log.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <lame/lame.h>
#include <vector>

// LAME cannot change its input rate, and it holds back the last 50 ms or so and begins with 25 ms of
// silence. So at a change of rate the new encoder is first given the end of what the old one heard, and the
// frames that repeat the old one's are thrown away. The next frame is the one that the old would have made.
struct drov_encoder_t {
    owned<lame_global_flags, lame_close> lame;

    bool holds_sound = false; // and not just the silence of a drain
    std::int64_t samples_heard = 0;
    std::vector<std::int16_t> last_left; // the end of them, after silence
    std::vector<std::int16_t> last_right;

    int repeated_frames = 0;        // this many of the first frames are not sent
    std::vector<std::uint8_t> owed; // MP3 from the take-over, which goes out first
};

namespace {

// In samples at the output rate: enough repetition for the filters to settle, and room for that and for
// what an encoder can hold back.
constexpr int repeated_samples = 3 * 1152;
constexpr int remembered_samples = 2 * repeated_samples;

// What an encoder can hold back, and the 1105 samples by which its frames lag.
constexpr int draining_samples = 2560;

// Takes the longest frames of a repetition, or of a flush.
using scratch_t = std::array<std::uint8_t, 16'384>;

// Input samples for each output sample.
double ratio_of(const drov_encoder_t& encoder) {
    return static_cast<double>(drov_encoder_input_rate(encoder)) / drov_encoder_output_rate(encoder);
}

void remember(std::vector<std::int16_t>& last, std::span<const std::int16_t> samples) {
    samples = samples.last(std::min(samples.size(), last.size()));
    std::copy(samples.begin(), samples.end(), std::shift_left(last.begin(), last.end(), std::ssize(samples)));
}

// The last `count` samples of the same sound at another rate, by straight lines.
std::vector<std::int16_t> resample_end(const std::vector<std::int16_t>& samples, std::size_t count,
                                       double step) {
    const auto end = static_cast<double>(samples.size());
    std::vector<std::int16_t> resampled(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double position = std::clamp(end - static_cast<double>(count - i) * step, 0.0, end - 1);
        const auto before = static_cast<std::size_t>(position);
        const std::size_t after = std::min(before + 1, samples.size() - 1);
        resampled[i] = static_cast<std::int16_t>(
            std::lerp(samples[before], samples[after], position - static_cast<double>(before)));
    }
    return resampled;
}

int run_lame(const drov_encoder_t& encoder, drov_pcm_t pcm, drov_buffer_t output) {
    return lame_encode_buffer(encoder.lame.get(), pcm.left.data(), pcm.right.data(),
                              static_cast<int>(pcm.size()), output.data(), static_cast<int>(output.size()));
}

int flush_lame(const drov_encoder_t& encoder, drov_buffer_t output) {
    if (lame_get_frameNum(encoder.lame.get()) == 0) {
        return 0; // LAME takes a flush before its first frame for an error
    }
    return lame_encode_flush_nogap(encoder.lame.get(), output.data(), static_cast<int>(output.size()));
}

// Encodes into nothing while frames are repeated, in steps too small to overshoot. Answers what is left.
drov_pcm_t discard_repetition(drov_encoder_t& encoder, drov_pcm_t pcm) {
    scratch_t discarded;
    const auto step =
        static_cast<std::size_t>(ratio_of(encoder) * lame_get_framesize(encoder.lame.get()) / 4);
    while (encoder.repeated_frames > 0 && pcm.size() > 0) {
        const std::size_t count = std::min(step, pcm.size());
        run_lame(encoder, pcm.first(count), discarded);
        pcm = pcm.from(count);
        if (lame_get_frameNum(encoder.lame.get()) >= encoder.repeated_frames) {
            flush_lame(encoder, discarded); // so that the next frame borrows no bits from these
            encoder.repeated_frames = 0;
        }
    }
    return pcm;
}

// Puts what is owed in front of what `produce` gives.
template <typename Produce>
int emit(drov_encoder_t& encoder, drov_buffer_t output, Produce produce) {
    const int owed = static_cast<int>(encoder.owed.size());
    if (owed >= std::ssize(output)) {
        return DROV_ENCODE_BUFFER_TOO_SMALL;
    }
    std::copy(encoder.owed.begin(), encoder.owed.end(), output.begin());
    encoder.owed.clear();
    const int length = encoder.repeated_frames > 0 ? 0 : produce(output.subspan(owed));
    return length < 0 ? length : owed + length;
}

} // namespace

drov_encoder_owner_t drov_encoder_open(const drov_encoder_settings_t& settings) {
    drov_encoder_owner_t encoder{try_new<drov_encoder_t>().release()};
    lame_global_flags* lame = encoder ? lame_init() : nullptr;
    if (!lame) {
        drov_log_error("LAME: error resetting encoder.");
        return nullptr;
    }
    encoder->lame.reset(lame);

    // The input always has two channels, so that the encoder outlasts any order of mono and stereo tracks.
    lame_set_in_samplerate(lame, settings.input_rate);
    lame_set_brate(lame, settings.bitrate);
    if (settings.is_mono) {
        lame_set_mode(lame, MONO);
    }
    lame_set_original(lame, 0);
    if ((settings.output_rate > 0 && lame_set_out_samplerate(lame, settings.output_rate) < 0) ||
        lame_init_params(lame) < 0) {
        drov_log_error("LAME: error resetting sample rate.");
        return nullptr;
    }

    encoder->last_left.resize(std::lround(remembered_samples * ratio_of(*encoder)));
    encoder->last_right = encoder->last_left;
    return encoder;
}

void drov_encoder_close(drov_encoder_t* encoder) {
    delete encoder;
}

int drov_encoder_input_rate(const drov_encoder_t& encoder) {
    return lame_get_in_samplerate(encoder.lame.get());
}

int drov_encoder_output_rate(const drov_encoder_t& encoder) {
    return lame_get_out_samplerate(encoder.lame.get());
}

void drov_encoder_take_over(drov_encoder_t& encoder, drov_encoder_t& previous) {
    const int frame_size = lame_get_framesize(previous.lame.get());
    const double frames_made = std::max(lame_get_frameNum(previous.lame.get()), previous.repeated_frames);
    const double held_back =
        static_cast<double>(previous.samples_heard) / ratio_of(previous) - frames_made * frame_size;

    const double again = std::clamp<double>(repeated_samples + held_back, 0, remembered_samples);
    const std::size_t count = std::lround(again * ratio_of(encoder));
    const double step = ratio_of(previous) / ratio_of(encoder);
    std::vector<std::int16_t> left = resample_end(previous.last_left, count, step);
    std::vector<std::int16_t> right = resample_end(previous.last_right, count, step);

    // The old encoder's last bytes are owed, and behind them whatever the new one makes beyond the
    // repetition.
    scratch_t mp3;
    encoder.repeated_frames = repeated_samples / frame_size;
    int length = std::max(drov_encoder_flush(previous, mp3), 0);
    length += std::max(drov_encoder_encode(encoder, {left, right}, drov_buffer_t(mp3).subspan(length)), 0);
    encoder.owed.assign(mp3.begin(), mp3.begin() + length);
    encoder.holds_sound = previous.holds_sound;
}

std::size_t drov_encoder_output_size(const drov_encoder_t& encoder, std::size_t samples) {
    // LAME's own rule of thumb holds as long as it does not upsample.
    const std::size_t bytes_per_second = lame_get_brate(encoder.lame.get()) * std::size_t{125};
    return encoder.owed.size() +
           std::max(samples + samples / 4, samples * bytes_per_second / drov_encoder_input_rate(encoder));
}

int drov_encoder_encode(drov_encoder_t& encoder, drov_pcm_t pcm, drov_buffer_t output) {
    encoder.holds_sound = true;
    encoder.samples_heard += static_cast<std::int64_t>(pcm.size());
    remember(encoder.last_left, pcm.left);
    remember(encoder.last_right, pcm.right);
    if (encoder.repeated_frames > 0) {
        pcm = discard_repetition(encoder, pcm);
    }
    return emit(encoder, output, [&](drov_buffer_t room) { return run_lame(encoder, pcm, room); });
}

int drov_encoder_flush(drov_encoder_t& encoder, drov_buffer_t output) {
    return emit(encoder, output, [&](drov_buffer_t room) { return flush_lame(encoder, room); });
}

int drov_encoder_drain(drov_encoder_t& encoder, drov_buffer_t output) {
    if (!encoder.holds_sound) {
        return 0;
    }
    std::vector<std::int16_t> silence(std::lround(draining_samples * ratio_of(encoder)));
    const int length = std::max(drov_encoder_encode(encoder, {silence, silence}, output), 0);
    encoder.holds_sound = false;
    return length + std::max(drov_encoder_flush(encoder, output.subspan(length)), 0);
}
