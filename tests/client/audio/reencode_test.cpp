/*
 * Checks decoding by counting samples, encoding by measuring a tone across changes of encoder, and
 * both together through a station whose stream is decoded again. The first two call the client
 * code directly. The station tests compare levels at chosen times, or look for a track's own bytes
 * where it should be passed on without encoding.
 */
#include "client/audio/reencode.hpp"

#include "client/audio/encoder.hpp"
#include "tests/client/fixture.hpp"

#include <numbers>
#include <vector>

namespace {

struct decoding : module_fixture_t {
    // The samples that the file gives, in buffers of this size.
    static std::size_t count_samples(const std::string& file, std::size_t room = DROV_PCM_SAMPLES) {
        std::vector<std::int16_t> left(room);
        std::vector<std::int16_t> right(room);
        // The decoder keeps its state between calls, so an earlier count would leak into this one.
        drov_reencode_reset({});
        std::size_t total = 0;
        for (std::size_t at = 0; at < file.size(); at += DROV_CHUNK_SIZE) {
            const int count = drov_reencode_decode(bytes_of(file.substr(at, DROV_CHUNK_SIZE)), {left, right});
            EXPECT_LE(count, static_cast<int>(room));
            total += std::max(count, 0);
        }
        return total;
    }
};

TEST_F(decoding, gives_every_sample_down_to_the_lowest_bitrate_and_never_more_than_fit) {
    const std::string tiny_frames =
        audio_bytes({.tones = {440}, .seconds = 20, .rate = 24000, .options = {"-b:a", "8k"}});
    // An MPEG-2 layer III frame at 8 kbit/s and 24 kHz has 72 * 8000 / 24000 = 24 bytes and 576
    // samples.
    const std::size_t samples = tiny_frames.size() / 24 * 576;
    EXPECT_EQ(count_samples(tiny_frames), samples);
    // 2400 bytes are 100 whole frames, so the junk goes between two frames and costs none.
    EXPECT_EQ(count_samples(std::string(tiny_frames).insert(2400, 5000, 'j')), samples);
    // Each call is expected to fill the small buffer and stop there; the added 1 is for the last,
    // partial chunk.
    EXPECT_EQ(count_samples(tiny_frames, 1000), (tiny_frames.size() / DROV_CHUNK_SIZE + 1) * 1000);

    std::string damaged = tiny_frames;
    const std::string noise = random_bytes(damaged.size());
    // Every frame of 24 bytes has three or four bytes overwritten.
    for (std::size_t i = 0; i < damaged.size(); i += 7) {
        damaged[i] = noise[i];
    }
    EXPECT_LT(count_samples(damaged), samples * 2);
}

TEST_F(decoding, follows_a_change_of_channels_within_a_file_and_passes_over_another_rate) {
    const std::string mono = audio_bytes({.tones = {440}});
    const std::string stereo = audio_bytes({});
    // The piece at 22050 Hz adds nothing, and the mono after it is decoded in full again.
    EXPECT_EQ(count_samples(mono + stereo + audio_bytes({.rate = 22050}) + mono),
              2 * count_samples(mono) + count_samples(stereo));
}

TEST(encoder, a_tone_runs_on_unbroken_through_changes_of_the_input_rate) {
    constexpr int tone = 440;
    for (const int output_rate : {44100, 22050}) {
        drov_encoder_owner_t encoder;
        std::string mp3;
        std::vector<std::uint8_t> output(100'000);
        // Runs on across the stretches, so the tone's phase does not jump where the rate changes.
        double time = 0;

        // Two of the stretches are shorter than a frame.
        for (const auto& [rate, seconds] : {std::pair{44100, 0.31},
                                            {48000, 0.2},
                                            {8000, 0.23},
                                            {96000, 0.01},
                                            {11025, 0.002},
                                            {44100, 0.27},
                                            {22050, 0.21},
                                            {192000, 0.4}}) {
            drov_encoder_owner_t next = drov_encoder_open({rate, output_rate, 128, false});
            if (encoder) {
                // This needs both encoders, so it comes before the move that replaces the old one.
                drov_encoder_take_over(*next, *encoder);
            }
            encoder = std::move(next);
            std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds));
            for (std::int16_t& sample : samples) {
                sample = static_cast<std::int16_t>(32768 * tone_level *
                                                   std::sin(2 * std::numbers::pi * tone * time));
                time += 1.0 / rate;
            }
            const int length = drov_encoder_encode(*encoder, {samples, samples}, output);
            // 0 is allowed: 0.002 s at 11025 Hz are 22 samples, too few for a frame.
            ASSERT_GE(length, 0);
            mp3.append(output.begin(), output.begin() + length);
        }
        mp3.append(output.begin(), output.begin() + drov_encoder_flush(*encoder, output));

        const sound_t sound = decode_mp3(mp3);
        EXPECT_EQ(sound.complaints, "");
        EXPECT_NEAR(seconds_of(sound), time, 0.06);
        // Windows of 10 ms every 2 ms overlap, so a gap at one of the seven joins, the last at
        // 1.232 s, falls within several of them.
        for (int ms = 120; ms < 1500; ms += 2) {
            ASSERT_NEAR(level_of(sound, 0, tone, ms / 1000.0, ms / 1000.0 + 0.01), 0.96, 0.06) << ms << " ms";
        }
    }
}

using reencoding = station_fixture_t;

TEST_F(reencoding, a_mono_stream_carries_the_mix_of_each_track_and_nothing_else) {
    const std::string mono = audio_file({.tones = {1200}, .seconds = 0.7});
    play_once({mono, audio_file({.seconds = 0.7}), mono, audio_file({.format = "mp2", .tones = {600, 2000}})},
              words_t{"-R", "-b", "64", "-N", "1"} + stream("/drov") + stream("/stereo") +
                  words_t{"-R", "-b", "160"});
    const sound_t sound = heard();
    const auto levels = [&](double from) {
        std::vector<long> halves;
        for (const int tone : {440, 880, 1200, 600, 2000}) {
            // Levels in halves: 2 is a tone at full strength, 1 is one of two channels mixed into
            // mono, 0 is silence.
            halves.push_back(std::lround(2 * level_of(sound, 0, tone, from, from + 0.3)));
        }
        return halves;
    };
    // The tracks change at 0.7, 1.4 and 2.1 s, and each window of 0.3 s stays clear of these.
    EXPECT_THAT(levels(0.2), testing::ElementsAre(0, 0, 2, 0, 0));
    EXPECT_THAT(levels(1.0), testing::ElementsAre(1, 1, 0, 0, 0));
    EXPECT_THAT(levels(1.7), testing::ElementsAre(0, 0, 2, 0, 0));
    EXPECT_THAT(levels(2.5), testing::ElementsAre(0, 0, 0, 1, 1));
    EXPECT_TRUE(carries(heard("/stereo"), 1200, 1200, 1.7, 2.0));
    EXPECT_TRUE(carries(heard("/stereo"), 600, 2000, 2.5, 2.8));
}

TEST_F(reencoding, upsampling_loses_no_chunk) {
    // At 320 kbit/s a second takes forty times the bytes that it had at 8, so one chunk in gives
    // many out.
    play_once({audio_file({.tones = {440}, .seconds = 4.5, .rate = 8000, .options = {"-b:a", "8k"}})},
              {"-R", "-b", "320", "-H", "48000"});
    const sound_t sound = heard();
    EXPECT_EQ(sound.rate, 48000);
    EXPECT_NEAR(seconds_of(sound), 4.65, 0.1);
    EXPECT_TRUE(carries(sound, 440, 440, 0.3, 4.5));
}

TEST_F(reencoding, a_track_that_is_passed_on_arrives_whole_behind_one_that_failed) {
    // The index comes first with faststart, so a file that is cut short still opens and fails only
    // while it is read.
    const std::string aac = audio_bytes({.format = "m4a", .options = {"-movflags", "faststart"}});
    const std::string mp3 = audio_bytes({.seconds = 0.2});
    words_t tracks;
    for (const std::size_t size : {5000, 6000, 7000}) {
        tracks = tracks +
                 words_t{folder.write(std::to_string(size), aac.substr(0, size)), folder.write("mp3", mp3)};
    }
    EXPECT_EQ(count_of(play_once(tracks, {"-R"}), ": Read error: Error "), 3U);
    EXPECT_EQ(count_of(server.audio(), mp3), 3U);
    EXPECT_EQ(heard().complaints, "");
}

TEST_F(reencoding, the_end_of_a_track_is_heard_before_one_that_is_passed_on_and_never_after) {
    play_once({audio_file({"flac", {1000}, 0.5}), audio_file({"mp3", {3000, 3000}, 0.3}),
               audio_file({"flac", {5000}, 0.3})},
              {"-R"});
    const sound_t sound = heard();
    EXPECT_EQ(sound.complaints, "");
    EXPECT_TRUE(carries(sound, 1000, 1000, 0.535, 0.545)); // behind the encoder's delay of 51 ms
    // Anything left in the encoder would come out with the third track, so the first tone is
    // looked for until the end.
    for (int ms = 560; ms < 1100; ms += 10) {
        EXPECT_LT(level_of(sound, 0, 1000, ms / 1000.0, ms / 1000.0 + 0.01), 0.05) << ms;
    }
}

} // namespace
