#include "build_settings.hpp"
#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"

namespace {

struct send_loop : station_fixture_t {
    const std::string frames = audio_bytes({.seconds = 2});
    const std::string dressed = id3v2(3, id3_text(3, "TPE1", "Artist") + id3_text(3, "TIT2", "Title")) +
                                std::string(5000, 'g') + frames + std::string(300, 'j') +
                                id3v1("Other", "Names");

    void expect_the_frames_in_real_time() {
        const source_t source = server.sources().at(0);
        EXPECT_TRUE(source.audio == frames);
        EXPECT_GE(server.times_told("Artist - Title"), 1U);
        // A busy machine can only make them late. The last chunk leaves a quarter of a second before its end.
        EXPECT_GT(source.arrivals.back().time - started, 1.7);
        EXPECT_GE(source.arrivals.size(), 4U);
    }

    const double started = now();
};

TEST_F(send_loop, a_file_arrives_as_exactly_its_frames) {
    const std::string output = play_once({folder.write("track.mp3", dressed)});
    expect_the_frames_in_real_time();
    EXPECT_THAT(output,
                HasSubstr("Mounted on http://127.0.0.1:" + std::to_string(server.port()) + "/drov\n"));
    EXPECT_THAT(server.sources().at(0).login,
                HasSubstr("User-Agent: drov/0.4 libbrell/2.2.2\r\nContent-Type: audio/mpeg\r\n"
                          "pal-name: Default stream name\r\npal-public: 1\r\n"));
}

TEST_F(send_loop, so_does_standard_input_however_it_trickles) {
    start_once({"-"});
    drov->write_input(dressed.substr(0, 2));
    ASSERT_TRUE(wait_until([&] { return drov->has_read_its_input(); }));
    drov->write_input(dressed.substr(2));
    drov->close_input();
    await_end();
    expect_the_frames_in_real_time();
}

TEST_F(send_loop, one_stream_is_passed_on_while_another_is_reencoded) {
    const std::string port = "<Server><Port>" + std::to_string(server.port()) + "</Port></Server>";
    folder.write("drov.conf",
                 "<Configuration xmlns='" + std::string(DROV_XML_NAMESPACE) + "'><Stream/><Stream>" + port +
                     "<Mountpoint>low</Mountpoint><Reencode>1</Reencode><Bitrate>64</Bitrate>"
                     "<Channels>1</Channels></Stream><Stream>" +
                     port + "<Mountpoint>same</Mountpoint><Reencode>1</Reencode></Stream></Configuration>");
    play_once({folder.write("some.song.mp3", frames)});

    EXPECT_TRUE(server.audio() == frames);
    EXPECT_TRUE(server.audio("/same") == frames) << "a track that fits is not encoded again";
    const sound_t low = heard("/low");
    EXPECT_EQ(low.channels.size(), 1U);
    EXPECT_NEAR(seconds_of(low), 2.05, 0.08);
    EXPECT_NEAR(static_cast<double>(server.audio("/low").size()) / seconds_of(low), 8000, 100);
    EXPECT_NEAR(level_of(low, 0, 440, 0.2, 1.9), 0.5, 0.08);
    EXPECT_NEAR(level_of(low, 0, 880, 0.2, 1.9), 0.5, 0.08);
    EXPECT_GE(server.times_told("some.song"), 3U);
}

TEST_F(send_loop, a_stream_that_was_hung_up_on_is_mounted_and_told_again_while_the_other_plays_on) {
    std::string long_track; // of frames that differ, and hold nothing that looks like a header
    for (int frame = 0; frame < 2500; ++frame) {
        long_track += plain_frames(1, static_cast<char>(frame % 127));
    }
    write_playlist({folder.write("song.mp3", long_track)});
    start(stream("/a") + stream("/b"));
    ASSERT_TRUE(is_told("song", 6)); // each stream at the start, and after each of the two mounts

    server.hang_up("/b");
    EXPECT_TRUE(is_told("song", 8));
    EXPECT_TRUE(says("Error during send: Libbrell reported send error, disconnecting: Socket error\n"));
    finish();

    const std::vector<source_t> sources = server.sources();
    ASSERT_EQ(sources.size(), 3U);
    EXPECT_TRUE(long_track.starts_with(sources[0].audio));
    EXPECT_EQ(sources[2].mount, "/b");
    EXPECT_THAT(sources[2].audio, StartsWith("\xFF\xFB"));
    EXPECT_TRUE(sources[0].audio.ends_with(sources[2].audio));
}

TEST_F(send_loop, the_eleventh_refused_mount_ends_the_program) {
    server.follow({.answer = "HTTP/1.0 401 Unauthorized\r\n\r\n"});
    const std::string output = play_once({audio_file({})});
    EXPECT_EQ(server.totals().logins, 11U);
    EXPECT_GT(now() - started, 9.9);
    EXPECT_THAT(output, HasSubstr("Error during send: Mount failed on http://127.0.0.1:" +
                                  std::to_string(server.port()) + "/drov, error: Login failed\n"));
    EXPECT_THAT(output, EndsWith("Too many stream errors, giving up\nDrov Exiting..."));
}

TEST_F(send_loop, the_first_streams_hang_ups_do_not_put_the_second_behind) {
    write_playlist({folder.write("song.mp3", plain_frames(5000))});
    start(stream("/a") + stream("/b"));
    for (std::size_t mounts = 2; mounts < 8; ++mounts) {
        ASSERT_TRUE(says("Mounted on", mounts));
        server.hang_up("/a");
    }
    ASSERT_TRUE(says("Mounted on", 8));

    // A busy machine's delays are made up for, but a pause would never be.
    const auto is_on_time = [&] {
        const source_t second = server.sources().at(1);
        return now() - second.arrivals.at(0).time < static_cast<double>(second.audio.size()) / 16'000 + 1.5;
    };
    EXPECT_TRUE(wait_until(is_on_time, 10));
}

TEST_F(send_loop, a_chunk_that_nobody_takes_is_followed_by_a_pause_for_each_stream) {
    server.follow({.answer = "HTTP/1.0 401 Unauthorized\r\n\r\n"});
    start_once({audio_file({})}, stream("/a") + stream("/b"));
    ASSERT_TRUE(says("Login failed", 5));
    EXPECT_GT(now() - started, 3.9);
}

TEST_F(send_loop, a_skip_leaves_no_frame_unfinished) {
    write_playlist(
        {folder.write("x.mp3", plain_frames(5000, 'x')), folder.write("y.mp3", plain_frames(5000, 'y'))});
    start();
    ASSERT_TRUE(says("Mounted on"));
    child_t(command("/skip")).wait();
    ASSERT_TRUE(wait_until([&] { return server.audio().ends_with('y'); }));
    EXPECT_EQ(server.audio().find('y') % plain_frame_size, 4U);
}

} // namespace
