#include "tests/client/fixture.hpp"

#include <filesystem>

namespace {

struct examples : station_fixture_t {
    examples() {
        for (const char* name : {"drov.conf", "drov.rexx"}) {
            std::filesystem::copy(DROV_EXAMPLES "/" + std::string(name), folder.path());
        }
        folder.write("one.mp3", audio_bytes({}));
        folder.write("two.flac", audio_bytes({.format = "flac", .tones = {300, 700}}));
    }
};

TEST_F(examples, the_configuration_and_the_script_play_a_playlist_as_they_stand) {
    folder.write("playlist.txt", "one.mp3\r\n\ntwo.flac\n");
    start({"-S", "rexx"});
    ASSERT_TRUE(says("Playing one.mp3", 2));
    finish();

    EXPECT_THAT(drov->output(),
                StartsWith("Logfile opened\nREXX: 2 tracks in playlist.txt\nPlaying one.mp3\n"));
    EXPECT_THAT(server.sources().at(0).login, HasSubstr("pal-name: Example Radio\r\n"));
    EXPECT_THAT(server.audio("/radio"), StartsWith(audio_bytes({})));
    EXPECT_TRUE(carries(heard("/radio"), 300, 700, 1.3, 1.8));
}

TEST_F(examples, the_script_passes_over_a_path_that_is_too_long_and_keeps_its_place_through_a_rotate) {
    std::filesystem::create_directory(folder.path("lists"));
    folder.write("lists/all.txt", std::string(260, 'x') + "\nlong.mp3\none.mp3\n");
    folder.write("long.mp3", plain_frames(5000));
    launcher = {"env", "DROV_PLACE=1"};
    for (int run = 0; run < 2; ++run) { // a new run begins at the first line, whatever it inherits
        start({"-S", "rexx", "-F", "lists/all.txt"});
        ASSERT_TRUE(says("REXX: Path too long, left out: xxx") && says("Mounted on"));
        child_t(command("/rotate")).wait();
        ASSERT_TRUE(says("REXX: 2 tracks in", 2));
        child_t(command("/skip")).wait();
        ASSERT_TRUE(says("Playing ", 3));
        finish();
        EXPECT_THAT(drov->output(), ContainsRegex("Playing long.mp3.*Playing one.mp3.*Playing long.mp3"));
        EXPECT_EQ(count_of(drov->output(), "Playing long.mp3"), 2U);
        EXPECT_EQ(count_entries(folder.path("lists")), 1U) << "other stations may share the playlist";
    }
}

} // namespace
