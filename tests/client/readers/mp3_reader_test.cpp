#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"

namespace {

using namespace std::string_literals;
using mp3_reader = module_fixture_t;

TEST_F(mp3_reader, serves_the_frames_and_nothing_around_them) {
    const std::string frames = plain_frames(30, 'x');
    const std::string slow_frame = "\xFF\xFB\x50\x00"s + std::string(204, 'y'); // 64 kbit/s
    const std::string with_xing = std::string(frames).replace(36, 4, "Xing");
    const std::string false_start = "\xFF\xFB\x90\x00"s + std::string(600, 'g');
    std::string false_headers;
    while (false_headers.size() < 1'000'000) {
        false_headers += frames.substr(0, 4);
    }
    const struct {
        const char* what;
        std::string before;
        std::string audio;
        std::string after;
        int bitrate;
    } cases[] = {
        {"bare", "", frames, "", 128},
        {"one frame", "", plain_frames(1), "", 128},
        {"garbage across the header's end", std::string(4094, 'g'), frames, "", 128},
        {"a header that no frame follows", false_start, frames, "", 128},
        {"junk of several windows", "", frames, std::string(9000, 'j'), 128},
        {"a last frame cut short", "", frames, frames.substr(0, 416), 128},
        {"a large tag before little audio", id3v2(3, std::string(5000, '\0')), plain_frames(3), id3v1("", ""),
         128},
        {"a Xing header", "", with_xing, "j", 0},
        {"two bitrates at the start", "", slow_frame + frames, "j", 0},
        {"another bitrate at the end", "", frames + slow_frame + slow_frame, "", 128},
        {"two headers that no frames follow", "g" + plain_frames(2) + "g", frames, "", 128},
        {"garbage before a Xing header that nothing follows", "g" + with_xing.substr(0, 420), frames, "",
         128},
        {"garbage before little audio", "g", plain_frames(3), "", 128},
        {"nothing but false headers behind", "", frames, "j" + false_headers, 128},
    };
    for (const auto& [what, before, audio, after, bitrate] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(open((before + audio).append(after)));
        EXPECT_EQ(input->bytes_read, std::ssize(before));
        EXPECT_EQ(input->bitrate, bitrate);
        EXPECT_EQ(input->filesize, std::ssize(before + audio));
        EXPECT_TRUE(read_raw() == audio);
        EXPECT_EQ(input->bytes_read, input->filesize);
    }
}

TEST_F(mp3_reader, damage_costs_only_the_frames_that_it_touches) {
    const std::string frames = plain_frames(100, 'x');
    for (std::size_t frame = 2; frame < 100; ++frame) {
        ASSERT_TRUE(open(std::string(frames).replace(frame * plain_frame_size, 1, "j")));
        EXPECT_TRUE(read_raw() == plain_frames(99, 'x')) << frame;
    }
}

TEST_F(mp3_reader, says_why_it_refuses) {
    const std::string pink_noise =
        audio_bytes({"aiff", {1}, 180, 44100, {"-filter_complex", "anoisesrc=c=pink:a=0.3:seed=1"}});
    const std::string wave = audio_bytes({.format = "wav", .options = {"-c:a", "libmp3lame"}});
    EXPECT_TRUE(open(wave)) << "a WAV file may hold MP3";

    const std::pair<std::string, const char*> cases[] = {
        {"ab", "Not MP3, Ogg Vorbis, FLAC or MP4/AAC audio"},
        {"OggS" + plain_frames(3), "Not MP3, Ogg Vorbis, FLAC or MP4/AAC audio"},
        {id3v2(3, "0123456789") + "abc", "Short file"},
        {plain_frames(1).substr(0, 416), "Couldn't find synch"},
        {"\xFF\xFB\x00\x00"s + std::string(9000, 'f'), "Couldn't find synch"}, // free format
        {pink_noise, "Couldn't find synch"},
        {pink_noise.substr(4), "Couldn't find synch"},
        {"FORM" + plain_frames(20), "Couldn't find synch"}, // as a steady tone can look
        {std::string(wave).replace(20, 1, "\1"), "Couldn't find synch"},
    };
    for (const auto& [bytes, reason] : cases) {
        EXPECT_FALSE(open(bytes));
        EXPECT_STREQ(drov_log_get_error(), reason);
    }
}

TEST_F(mp3_reader, knows_every_version_and_passes_on_layer_3_only) {
    const struct {
        std::string header;
        std::size_t length;
        int samplerate;
        int channels;
        bool is_raw;
    } cases[] = {
        {"\xFF\xF3\x82\x00"s, 209, 22050, 2, true},  {"\xFF\xE3\x14\xC0"s, 48, 12000, 1, true},
        {"\xFF\xFD\x94\x00"s, 480, 48000, 2, false}, {"\xFF\xE5\xEA\x00"s, 2881, 8000, 2, false},
        {"\xFF\xFF\x1A\xC0"s, 52, 32000, 1, false},
    };
    for (auto [frame, length, samplerate, channels, is_raw] : cases) {
        frame.resize(length);
        ASSERT_TRUE(open(std::string(frame).append(frame).append(frame)));
        EXPECT_EQ(input->bytes_read, 0) << length;
        EXPECT_EQ(input->samplerate, samplerate);
        EXPECT_EQ(input->channels, channels);
        EXPECT_EQ(input->read != nullptr, is_raw);
    }
}

using untidy_mp3 = station_fixture_t;

TEST_F(untidy_mp3, airs_exactly_as_its_frames_alone_do_whether_passed_on_or_reencoded) {
    const std::string song = audio_bytes({.seconds = 0.3});
    const std::string richer = audio_bytes({.seconds = 0.5, .options = {"-b:a", "192k"}});
    const std::string slow_start =
        audio_bytes({.seconds = 1.8, .options = {"-q:a", "2", "-af", "adelay=1300:all=1"}});
    const std::string misleading = std::string(song).replace(song.size() - 20, 4, song, 0, 4);
    const auto cover = [](unsigned seed) { return random_bytes(700'000, seed); };
    const auto ape_tag = [](const std::string& item) {
        return "APETAGEX" + item + "APETAGEX" + std::string(24, '\0');
    };
    const auto between = [&](const std::string& junk) { return song + junk + song; };

    // The file, and its audio. The last comes through standard input.
    const std::pair<std::string, std::string> cases[] = {
        {slow_start + song.substr(0, 117), slow_start},
        {song + richer + ape_tag("Title"), song + richer},
        {song + ape_tag(cover(1)), song},
        {song + song.substr(0, 20) + ape_tag(cover(5)), song},
        {between(song.substr(0, 200) + id3v2(4, id3_frame(4, "APIC", cover(6)))), song + song},
        {misleading, misleading},
        {between(id3v2(3, id3_frame(3, "APIC", cover(2)))), song + song},
        {between(cover(3)) + ape_tag(cover(4)), song + song},
    };
    words_t files;
    words_t tidy_files;
    std::string all_audio;
    station_t tidy;
    for (const auto& [file, audio] : cases) {
        files.push_back(folder.write(std::to_string(files.size()), file));
        tidy_files.push_back(tidy.folder.write(std::to_string(files.size()), audio));
        all_audio += audio;
    }
    files.back() = "-";

    const words_t reencoded{"-R", "-b", "96"};
    tidy.write_playlist(tidy_files + words_t(12, "end"));
    tidy.start(reencoded);
    start_once(files, reencoded + stream("/drov") + stream("/raw"));
    drov->write_input(std::rbegin(cases)->first);
    drov->close_input();
    await_end();
    tidy.drov->wait();
    ASSERT_TRUE(wait_until([&] { return !tidy.server.has_open_source(); }));

    EXPECT_TRUE(server.audio("/raw") == all_audio);
    EXPECT_TRUE(server.audio() == tidy.server.audio());
    EXPECT_NEAR(seconds_of(heard()), seconds_of(decode_mp3(all_audio)), 0.1);
}

TEST_F(untidy_mp3, plays_whole_through_changes_of_its_sample_rate) {
    const std::string first = audio_bytes({"mp3", {300, 700}, 0.7, 44100});
    const std::string rest = audio_bytes({"mp3", {500}, 0.7, 22050, {"-b:a", "64k"}}) +
                             audio_bytes({"mp3", {900, 1300}, 1.5, 48000});
    folder.write("joined", first + audio_bytes({.format = "mp2", .seconds = 20}) + rest + "junk");

    // The second stream begins by passing the file on.
    const words_t streams =
        stream("/raw") + stream("/fits") + words_t{"-R"} + stream("/low") + words_t{"-R", "-b", "96"};
    EXPECT_EQ(count_of(play_once({"joined"}, streams), "\nLeaving out MPEG layer II audio in joined\n"), 1U);
    EXPECT_TRUE(server.audio("/raw") == first + rest);
    for (const char* mount : {"/fits", "/low"}) {
        const sound_t sound = heard(mount);
        EXPECT_EQ(sound.complaints, "");
        EXPECT_TRUE(carries(sound, 300, 700, 0.2, 0.6));
        EXPECT_TRUE(carries(sound, 500, 500, 0.95, 1.4));
        EXPECT_TRUE(carries(sound, 900, 1300, 1.7, 2.9));
    }
}

} // namespace
