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

} // namespace
