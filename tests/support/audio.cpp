/*
 * Generates test tracks and measures decoded sound, with ffmpeg run as a child process at both
 * ends. A track description turns into an ffmpeg command, and a hash of that command names the
 * file in the cache, so equal descriptions share one encoding. In the other direction MP3 bytes
 * pass through ffmpeg into 16-bit WAV, which is split into channels of floats for the measuring
 * functions. Tones are made at tone_level and measured relative to it, so an undisturbed tone
 * reads as about 1.
 */
#include "tests/support/audio.hpp"

#include "tests/support/files.hpp"

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <numeric>
#include <unistd.h>

namespace {

// Copies the bytes because a number at such an offset may be unaligned. The host's byte order
// applies, and the caller checks that the bytes are there.
template <typename Number>
Number little_endian_at(std::string_view bytes, std::size_t offset) {
    Number number{};
    std::memcpy(&number, bytes.data() + offset, sizeof number);
    return number;
}

// Only errors are logged, so whatever a run leaves in errors() is a real complaint.
words_t ffmpeg() {
    return {"ffmpeg", "-nostdin", "-loglevel", "error"};
}

} // namespace

std::string audio_file(const track_t& track) {
    std::string source = "aevalsrc=";
    for (const int tone : track.tones) {
        source += std::to_string(tone_level) + "*sin(2*PI*" + std::to_string(tone) + "*t)|";
    }
    // Tones 440 and 880 leave a bar after the second expression, and it becomes the colon before
    // the next option. This needs at least one tone.
    source.back() = ':';
    source += "s=" + std::to_string(track.rate);

    words_t command = ffmpeg() + words_t{"-f", "lavfi", "-i", source, "-t", std::to_string(track.seconds)};
    if (track.format == "mp3") {
        command = command + words_t{"-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0"};
    } else if (track.format == "flac") {
        command = command + words_t{"-sample_fmt", "s16"};
    }
    // ffmpeg lets the last of several equal options win, so a track's own options can override
    // those above.
    command = command + track.options;

    // The draft's path stays out of the recipe: it holds the process id and would give each
    // process its own cache entry.
    const std::string recipe = std::accumulate(command.begin(), command.end(), std::string{});
    const std::string name = std::to_string(std::hash<std::string>{}(recipe)) + "." + track.format;
    std::string path = AUDIO_CACHE "/" + name;
    if (!std::filesystem::exists(path)) {
        // Another test may want the same file right now, so it appears whole or not at all.
        const std::string draft = AUDIO_CACHE "/" + std::to_string(getpid()) + "-" + name;
        std::filesystem::create_directories(AUDIO_CACHE);
        // The draft keeps the format's ending, by which ffmpeg picks the container, and shares the
        // folder with the final file, so the rename is atomic.
        child_t encoder(command + words_t{"-y", draft});
        const int status = encoder.wait();
        require(status == 0, "make " + source + " as " + track.format + ": " + encoder.errors());
        std::filesystem::rename(draft, path);
    }
    return path;
}

std::string audio_bytes(const track_t& track) {
    return read_file(audio_file(track));
}

words_t tagged(const std::string& artist, const std::string& title) {
    return {"-metadata", "artist=" + artist, "-metadata", "title=" + title};
}

std::string plain_frames(std::size_t count, char filler) {
    // The length is given because the last byte is zero, where a plain C string would end.
    std::string frame("\xFF\xFB\x90\x00", 4);
    frame.resize(plain_frame_size, filler);
    std::string frames;
    while (count-- > 0) {
        frames += frame;
    }
    return frames;
}

sound_t decode_mp3(std::string_view bytes) {
    constexpr std::size_t wave_header_size = 44;

    // With -bitexact ffmpeg adds no tag chunk of its own, which keeps the header at 44 bytes.
    child_t decoder(ffmpeg() + words_t{"-f", "mp3", "-i", "pipe:0", "-bitexact", "-f", "wav", "pipe:1"});
    decoder.write_input(bytes);
    // Without the end of input ffmpeg would go on waiting for more frames.
    decoder.close_input();
    decoder.wait();

    const std::string wave = decoder.output();
    sound_t sound{.channels = {}, .complaints = decoder.errors()};
    if (wave.size() > wave_header_size) {
        sound.channels.resize(little_endian_at<std::uint16_t>(wave, 22));
        sound.rate = little_endian_at<std::int32_t>(wave, 24);
        for (std::size_t i = 0; i < (wave.size() - wave_header_size) / 2; ++i) {
            const auto sample = little_endian_at<std::int16_t>(wave, wave_header_size + 2 * i);
            // Samples are interleaved: with two channels, sample 5 goes to channel 1. A value of
            // 16384 becomes 0.5.
            sound.channels[i % sound.channels.size()].push_back(static_cast<float>(sample) / 32768);
        }
    }
    return sound;
}

double seconds_of(const sound_t& sound) {
    // No channels means nothing was decoded and the rate is still 0, so the division must not
    // happen.
    return sound.channels.empty() ? 0 : static_cast<double>(sound.channels[0].size()) / sound.rate;
}

double level_of(const sound_t& sound, std::size_t channel, double tone, double from, double to) {
    if (channel >= sound.channels.size() || to > seconds_of(sound)) {
        return NAN; // fails whatever it is compared with
    }
    constexpr double turn = 2 * std::numbers::pi;
    const int first = static_cast<int>(from * sound.rate);
    const int count = static_cast<int>(to * sound.rate) - first;
    std::complex<double> sum;
    for (int i = 0; i < count; ++i) {
        // The weights average 1 but fade out at both ends, so a tone cut off in mid-cycle hardly
        // spills into other frequencies.
        const double window = 1 - std::cos(turn * i / count);
        sum += window * sound.channels[channel][first + i] * std::polar(1.0, turn * tone * i / sound.rate);
    }
    // A sine of amplitude 0.4 over 44100 samples sums to about 8820; doubled and divided by the
    // count that is 0.4 again, hence a level of 1.
    return 2 * std::abs(sum) / count / tone_level;
}
