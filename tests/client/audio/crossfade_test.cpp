/*
 * Tests the crossfader directly, on a handful of samples whose results can be worked out by hand,
 * and through a station whose stream is decoded and measured for tones. Within one direct test the
 * plugin keeps its state from one play to the next, so an expected result rests on the samples
 * that earlier calls left in the ring. The ring holds one second, which is four samples at a rate
 * of 4.
 */
#include "client/audio/crossfade.hpp"

#include "tests/client/fixture.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace {

using samples_t = std::vector<std::int16_t>;

// One second of fade, at rates so low that the samples can be counted.
struct crossfader : testing::Test {
    const drov_plugin_t* plugin = drov_crossfade_plugin(1);

    crossfader() { plugin->init(); }
    ~crossfader() override { plugin->shutdown(); }

    // A length of 0 seconds is an unknown one. The right channel is the left one's negative.
    samples_t play(samples_t left, int rate, int seconds = 0) const {
        drov_input_t input;
        input.samplerate = rate;
        input.bitrate = 1;
        // At 1000 bits a second, the 1280 bytes for 10 seconds last 10.24 s, so a length rounded
        // down is still 10.
        input.filesize = std::int64_t{128} * seconds;
        plugin->new_track(input);

        samples_t right(left.size());
        std::transform(left.begin(), left.end(), right.begin(), std::negate{});
        samples_t output;
        for (drov_pcm_t rest{left, right}; rest.size() > 0;) {
            // Pieces of seven do not line up with a ring of four, so a fade can end inside a
            // piece. The plugin works in place and returns how many samples are ready, which may
            // be fewer than it was given.
            const drov_pcm_t chunk = rest.first(std::min<std::size_t>(rest.size(), 7));
            for (int i = 0, count = plugin->process(chunk); i < count; ++i) {
                EXPECT_EQ(chunk.right[i], -chunk.left[i]);
                output.push_back(chunk.left[i]);
            }
            rest = rest.from(chunk.size());
        }
        return output;
    }
};

TEST_F(crossfader, delays_by_its_length_and_blends_linearly) {
    // The last four samples stay behind, and the next track fades in over them: 400 and 800 mix at
    // weights of 0, 1/4, 1/2 and 3/4 to 400, 500, 600 and 700.
    EXPECT_EQ(play({1, 2, 3, 4, 5, 6, 400, 400, 400, 400}, 4), (samples_t{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(play({800, 800, 800, 800, 1, 2, 3, 4, 5, 6, 7}, 4), (samples_t{400, 500, 600, 700, 1, 2, 3}));
    // 4, 5, 6 and 7 fade out at 1, 3/4, 1/2 and 1/4, and fractions are dropped: 3.75 becomes 3.
    EXPECT_EQ(play({0, 0, 0, 0, 80, 80}, 4), (samples_t{4, 3, 3, 1}));
    EXPECT_EQ(play({1, 2, 3, 4, 5}, 4), (samples_t{80, 80, 1}))
        << "no fade, as the ring had not filled again";
}

TEST_F(crossfader, fades_neither_into_nor_out_of_a_short_track) {
    // A fade swallows a ring's worth of samples.
    const auto is_faded = [&](int seconds) { return play(samples_t(12, 1000), 4, seconds).size() == 8; };
    // Fills the ring, which swallows four samples too and would pass for a fade.
    play(samples_t(12, 1000), 4);
    for (const auto& [seconds, faded] :
         {std::pair{10, true}, {9, false}, {60, false}, {60, true}, {3, false}, {3, false}, {60, true}}) {
        EXPECT_EQ(is_faded(seconds), faded) << seconds;
    }
}

TEST_F(crossfader, follows_a_change_of_rate_also_in_the_middle_of_a_fade) {
    play({9, 9, 9, 800, 1600, 2400, 3200}, 4);
    // At a rate of 8 the weight falls by eighths: 1600 * 7/8 = 1400. Two steps of eight are a
    // quarter, so back at 4 the fade goes on with 1600 * 3/4, 2400 * 1/2 and 3200 * 1/4.
    EXPECT_EQ(play({0, 0}, 8), (samples_t{800, 1400}));
    // The short track starts no fade, so the one under way goes on, from the weight that it had reached.
    EXPECT_EQ(play({0, 0, 0, 5, 6, 7, 8, 9}, 4, 1), (samples_t{1200, 1200, 800, 5}));
}

TEST_F(crossfader, a_fade_that_is_under_way_runs_on_into_the_next_track) {
    play({9, 9, 400, 800, 1200, 1600}, 4);
    EXPECT_EQ(play({0, 0}, 4), (samples_t{400, 600}));
    EXPECT_EQ(play({0, 0, 1, 2, 3, 4, 5}, 4), (samples_t{600, 400, 1}));
}

TEST_F(crossfader, refuses_a_length_that_cannot_be_counted) {
    EXPECT_EQ(drov_crossfade_plugin(INT_MAX)->init(), -1);
    EXPECT_STREQ(drov_log_get_error(), "Crossfader could not allocate memory");
}

struct crossfade : station_fixture_t {
    static std::string track(std::vector<int> tones, int rate) {
        return audio_file({.format = "flac", .tones = std::move(tones), .seconds = 2.5, .rate = rate});
    }
};

TEST_F(crossfade, tracks_blend_without_gap_or_click_across_rates_and_channel_counts) {
    play_once({track({400, 1000}, 22050), track({1600}, 48000), track({400, 1000}, 48000)},
              {"-R", "-H", "44100", "-C", "1"});
    const sound_t sound = heard();
    EXPECT_EQ(sound.complaints, "");
    // Three tracks make 7.5 s, each of the two fades takes one away, and the last second stays in
    // the ring.
    ASSERT_NEAR(seconds_of(sound), 4.5, 0.06);

    // The fades last from 1.5 to 2.5 s and from 3 to 4 s, behind the encoder's delay.
    constexpr double delay = 0.051;
    for (int ms = 50; ms < 4400; ms += 5) {
        const double time = ms / 1000.0;
        // The middle track's share: 0.5 at 2.0 s, and 1 - 0.25 = 0.75 at 3.25 s.
        const double second = std::clamp(time - 1.5, 0.0, 1.0) - std::clamp(time - 3, 0.0, 1.0);
        const auto level = [&](int channel, int tone) {
            return level_of(sound, channel, tone, delay + time - 0.005, delay + time + 0.005);
        };
        SCOPED_TRACE(time);
        ASSERT_NEAR(level(0, 400), 0.95 * (1 - second), 0.06);
        ASSERT_NEAR(level(1, 1000), 0.95 * (1 - second), 0.06);
        ASSERT_NEAR(level(0, 1600), 0.95 * second, 0.06);
        ASSERT_NEAR(level(1, 1600), 0.95 * second, 0.06);
        ASSERT_LT(level(0, 2800), 0.02) << "a click is heard at every pitch";
    }
}

TEST_F(crossfade, short_tracks_follow_each_other_unfaded_and_keep_their_channels) {
    play_once({audio_file({.seconds = 1.5}), audio_file({.tones = {1200}, .seconds = 2})}, {"-R", "-C", "1"});
    const sound_t sound = heard();
    EXPECT_TRUE(carries(sound, 440, 880, 1.2, 1.5));
    EXPECT_TRUE(carries(sound, 1200, 1200, 1.7, 2.0));
}

TEST_F(crossfade, a_jingle_shorter_than_the_fade_does_not_bring_the_old_track_back) {
    play_once({track({400, 1000}, 44100), audio_file({"flac", {1600}, 0.5}), track({2200}, 44100)},
              {"-R", "-C", "1"});
    const sound_t sound = heard();
    for (int ms = 1600; ms < 2900; ms += 50) {
        const double time = ms / 1000.0;
        // The fade begun at 1.5 s goes on through the jingle, which ends at 2.0 s with the old
        // track at half, down to nothing at 2.5 s.
        EXPECT_NEAR(level_of(sound, 0, 400, time, time + 0.05), 0.95 * std::max(2.5 - time, 0.0), 0.06) << ms;
    }
}

TEST_F(crossfade, a_change_of_rate_within_a_track_keeps_the_pitch) {
    const std::string chain =
        audio_bytes({"ogg", {300, 700}, 1.5, 22050}) + audio_bytes({"ogg", {500}, 1.8, 44100});
    play_once({folder.write("chain.ogg", chain)}, {"-R", "-H", "44100", "-C", "1"});
    const sound_t sound = heard();
    EXPECT_TRUE(carries(sound, 300, 700, 0.7, 1.4));
    EXPECT_TRUE(carries(sound, 500, 500, 1.7, 2.2));
}

TEST_F(crossfade, one_that_cannot_start_is_left_out) {
    play_once({audio_file({})}, {"-R", "-C", "99999999999"});
    // Equal bytes show that the track was passed on and not encoded anew.
    EXPECT_TRUE(server.audio() == audio_bytes({}));
}

} // namespace
