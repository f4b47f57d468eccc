/*
 * Runs drov against the fixture's server with playlists whose entries fail, hold no audio or never
 * answer, and with playlists that are themselves pipes. The fixture supplies the folder for the
 * files, the server and the running program. Each test judges drov by the text it prints, and the
 * first one also by the audio that reached the server. Where timing matters, a test waits for a
 * certain line before it goes on.
 */
#include "tests/client/fixture.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using track_loop = station_fixture_t;

TEST_F(track_loop, every_bad_entry_gets_one_clear_line_and_the_next_track_plays) {
    const std::string good = audio_bytes({.seconds = 0.1});
    folder.write("good", good);
    folder.write("empty", "");
    folder.write("truncated", good.substr(0, 300));
    folder.write("random", random_bytes(100'000));
    folder.write("layer2", audio_bytes({.format = "mp2"}));
    folder.write("flac", audio_bytes({.format = "flac"}));
    // Exactly ten entries, because ten failures in a row are still tolerated: the good track after
    // them plays and restarts the count. The eleventh failure in a row ends the program, hence the
    // 11 lines about "end" below.
    const words_t ten_bad{"missing", "empty", "truncated", "random", ".", "layer2", "flac", "x", "x", "x"};

    const std::string output = play_once(ten_bad + words_t{"good"} + ten_bad + words_t{"good"});
    EXPECT_THAT(output, HasSubstr("Logfile opened\n"
                                  "Error opening missing: Error opening: No such file or directory\n"
                                  "Error opening empty: Error reading header: Input is empty\n"
                                  "Error opening truncated: Couldn't find synch\n"
                                  "Error opening random: Couldn't find synch\n"
                                  "Error opening .: Error reading header: Is a directory\n"
                                  "Cannot play layer2 without reencoding\n"
                                  "Cannot play flac without reencoding\n"
                                  "Error opening x: "));
    EXPECT_TRUE(server.audio() == good + good);
    EXPECT_EQ(count_of(output, "Error opening end:"), 11U);
    EXPECT_THAT(output, EndsWith("Exiting after 10 consecutive errors.\nDrov Exiting..."));
}

TEST_F(track_loop, tracks_without_audio_count_as_failed) {
    // Offset 36 lies behind the 4 header bytes and 32 bytes of side information of a stereo MPEG-1
    // Layer III frame, where a Xing tag sits. Such a frame describes the file and is not audio.
    write_playlist({audio_file({.format = "flac", .seconds = 0}),
                    folder.write("only_a_xing_frame", plain_frames(1).replace(36, 4, "Xing"))});
    start({"-R"});
    const std::string output = await_end();
    EXPECT_EQ(count_of(output, ": The track holds no audio\n"), 11U);
    EXPECT_THAT(output, HasSubstr("Exiting after 10 consecutive errors."));
}

TEST_F(track_loop, a_shutdown_ends_the_wait_for_a_silent_pipe) {
    mkfifo(folder.path("fifo").c_str(), 0600);
    const std::pair<const char*, std::string> cases[] = {
        {"fifo", ""},
        {"-", ""},
        {"-", plain_frames(12)},
        {"-", audio_bytes({.format = "flac"}).substr(0, 20'000)},
    };
    for (const auto& [entry, before_the_silence] : cases) {
        start_once({entry}, {"-v", "-R"});
        drov->write_input(before_the_silence);
        // With nothing written drov gets no further than the file name, while frames or part of a
        // FLAC file take it to the metadata. Finishing before the line appears would test a
        // shutdown during startup instead.
        ASSERT_TRUE(says(before_the_silence.empty() ? "Filename cleaned up" : "Updated metadata", 1));
        finish();
        EXPECT_THAT(drov->output(), Not(ContainsRegex("Error opening|transfering")));
    }
}

TEST_F(track_loop, a_shutdown_ends_the_wait_for_a_playlist_that_is_a_silent_pipe) {
    mkfifo(folder.path("fifo").c_str(), 0600);
    for (const words_t& switches : {words_t{"-F", "fifo"}, {"-F", "fifo", "-r"}, {"-F", "/dev/stdin"}}) {
        start(switches + words_t{"-v"});
        // "-v" went only into the list passed to start(), so back() is still the last switch of
        // this case.
        ASSERT_TRUE(says(switches.back() == "-r" ? "Randomizing playlist" : "Startup complete"));
        finish();
        EXPECT_THAT(drov->output(), Not(HasSubstr("Playlist file name is empty")));
    }
}

TEST_F(track_loop, a_playlist_that_is_a_pipe_loses_no_line) {
    mkfifo(folder.path("fifo").c_str(), 0600);
    // Opened for reading and writing, the pipe needs no reader to be there yet, and it keeps a
    // writer between the lines, so that drov meets no end of file.
    const descriptor_t fifo{open(folder.path("fifo").c_str(), O_RDWR | O_CLOEXEC)};
    start({"-F", "fifo"});
    for (const std::string name : {"a", "b", "c", "d"}) {
        descriptor_write_all(fifo.get(), folder.write(name, audio_bytes({.seconds = 0.6})) + "\n");
        ASSERT_TRUE(says("/" + name + "\n"));
    }
}

} // namespace
