#include "client/audio/reencode.hpp"
#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"
#include "tests/support/ogg_pages.hpp"

#include <cstring>
#include <fcntl.h>
#include <libavformat/version.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::string_literals;

// Its Vorbis header or STREAMINFO claims another sample rate.
std::string with_rate(std::string file, unsigned rate) {
    if (file.starts_with("fLaC")) {
        file[18] = static_cast<char>(rate >> 12);
        file[19] = static_cast<char>(rate >> 4);
        file[20] = static_cast<char>(rate << 4 | (file[20] & 0x0F));
        return file;
    }
    std::memcpy(&file[40], &rate, sizeof rate);
    return with_ogg_checksums(file);
}

struct formats : station_fixture_t {
    void expect_in_turn(const std::vector<track_t>& tracks, double tolerance) const {
        const sound_t sound = heard();
        EXPECT_EQ(sound.complaints, "");
        double start = 0;
        for (const track_t& track : tracks) {
            const int right = track.tones[track.tones.size() > 1 ? 1 : 0];
            EXPECT_TRUE(carries(sound, track.tones[0], right, start + 0.35, start + 0.55))
                << track.rate << " Hz";
            start += track.seconds;
        }
        EXPECT_NEAR(seconds_of(sound), start, tolerance);
    }

    void play_in_turn(const std::vector<track_t>& tracks, double tolerance) {
        words_t files;
        for (const track_t& track : tracks) {
            files.push_back(audio_file(track));
        }
        EXPECT_THAT(play_once(files, {"-R", "-H", "44100"}), Not(HasSubstr("transfering")));
        expect_in_turn(tracks, tolerance);
    }
};

TEST_F(formats, flac) {
    play_in_turn({{"flac", {300, 700}, 0.7, 44100},
                  {"flac", {500}, 0.7, 8000},
                  {"flac", {900, 1300}, 0.7, 96000, {"-sample_fmt", "s32"}},
                  {"flac", {1100, 1500, 200, 200, 200, 200}, 0.7, 48000}},
                 0.05);
}

TEST_F(formats, vorbis) {
    // Vorbis stores the centre second, so that is what plays on the right.
    play_in_turn({{"ogg", {300, 700}, 0.7, 44100},
                  {"ogg", {500}, 0.7, 8000},
                  {"ogg", {900, 1300}, 0.7, 96000},
                  {"ogg", {1100, 1500, 1500, 100, 200, 200}, 0.7, 48000}},
                 0.05);
}

TEST_F(formats, aac) {
    play_in_turn(
        {{"m4a", {300, 700}, 0.7, 44100}, {"m4a", {900, 1300}, 0.7, 96000}, {"m4a", {500}, 0.7, 8000}}, 0.15);
}

TEST_F(formats, flac_and_chained_vorbis_play_from_standard_input_and_from_a_file) {
    const std::vector<track_t> tracks{{"flac", {500, 900}, 0.7, 44100, tagged("F", "Flac")},
                                      {"ogg", {300, 700}, 0.7, 44100, tagged("V", "One")},
                                      {"ogg", {1100}, 0.7, 22050, tagged("V", "Two")}};
    const std::string chain = audio_bytes(tracks[1]) + audio_bytes(tracks[2]);
    const words_t switches{"-R", "-H", "44100"};
    for (const std::string& bytes : {audio_bytes(tracks[0]), chain}) {
        start_once({"-"}, switches);
        drov->write_input(bytes);
        drov->close_input();
        await_end();
    }
    EXPECT_TRUE(is_told("F - Flac") && is_told("V - One") && is_told("V - Two"));

    const std::size_t told = server.times_told("V - Two");
    play_once({folder.write("chain.ogg", chain)}, switches);
    EXPECT_TRUE(is_told("V - Two", told + 1));
    expect_in_turn({tracks[0], tracks[1], tracks[2], tracks[1], tracks[2]}, 0.05);
}

TEST_F(formats, the_mp4_library_is_loaded_for_the_first_mp4_only_and_no_path_is_a_url) {
    const auto is_loaded = [&] {
        return count_of(read_file("/proc/" + std::to_string(drov->pid()) + "/maps"), "libavformat") > 0;
    };
    folder.write("concat:x", audio_bytes({.format = "m4a", .seconds = 60}));
    start_once({audio_file({.format = "ogg", .seconds = 60}), "concat:x"}, {"-R"});
    ASSERT_TRUE(says("Mounted on"));
    EXPECT_FALSE(is_loaded());
    child_t(command("/skip")).wait();
    EXPECT_TRUE(says("Playing concat:x"));
    EXPECT_TRUE(is_loaded());
}

TEST_F(formats, without_the_mp4_library_only_mp4_tracks_fail) {
    folder.write("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "no library");
    write_playlist({folder.write("track", audio_bytes({.format = "m4a"})), audio_file({})});
    drov.emplace(words_t{"env", "LD_LIBRARY_PATH=" + folder.path()} + command("-R") + words_t{"-D", "."} +
                     stream("/drov"),
                 folder.path());
    EXPECT_TRUE(says("/track: drov_mp4_open: Could not load the MP4 library: "));
    EXPECT_TRUE(says("Mounted on"));
}

TEST_F(formats, a_track_that_goes_bad_fails_alone_and_with_its_readers_text) {
    const std::string ogg = audio_bytes({.format = "ogg", .seconds = 0.1});
    std::string aac = audio_bytes({.format = "m4a"});
    folder.write("aac", aac.replace(aac.find("mdat") + 1500, 2000, 2000, '\xAA'));
    folder.write("flac", with_rate(audio_bytes({.format = "flac"}), 999));
    folder.write("ogg", with_rate(ogg, 2'000'000'000));
    folder.write("link", ogg + with_rate(audio_bytes({.format = "ogg"}), 1));
    const std::string six = audio_file({.format = "m4a", .tones = {1, 2, 3, 4, 5, 6}});
    const std::string alac = audio_file({.format = "m4a", .options = {"-c:a", "alac"}});
    std::string no_audio = audio_bytes({.format = "m4a"});
    folder.write(
        "no_audio",
        no_audio.replace(no_audio.find("soun"), 4, "text").replace(no_audio.find("mp4a"), 4, "tx3g"));

    const std::string output =
        play_once({"aac", "flac", "ogg", "link", six, alac, "no_audio", audio_file({.tones = {1200}})},
                  {"-R", "-b", "96"});
    for (const char* line :
         {"Encountered error while transfering aac: Read error: Error decoding MP4: ",
          "Error opening flac: Unsupported sample rate of 999 Hz\n",
          "Error opening ogg: Unsupported sample rate of 2000000000 Hz\n",
          "transfering link: Read error: Unsupported sample rate of 1 Hz\n",
          ": drov_mp4_open: Bad number of channels\n", ": drov_mp4_open: No audio format information found\n",
          "Error opening no_audio: drov_mp4_open: No audio track found\n"}) {
        EXPECT_THAT(output, HasSubstr(line));
    }
    const sound_t sound = heard();
    EXPECT_TRUE(carries(sound, 1200, 1200, seconds_of(sound) - 0.6, seconds_of(sound) - 0.1));
}

struct readers : module_fixture_t {
    std::vector<std::int16_t> left = std::vector<std::int16_t>(DROV_PCM_SAMPLES);
    std::vector<std::int16_t> right = left;

    ~readers() override { drov_metadata_shutdown(); } // a new link starts an update

    int read() { return input->readpcm(*input, {left, right}); }

    // The samples until the end, or -1.
    int read_all() {
        drov_reencode_reset(*input);
        int total = 0;
        int count = 0;
        while ((count = read()) > 0) {
            total += count;
        }
        return count < 0 ? -1 : total;
    }
};

TEST_F(readers, only_whole_comment_names_count) {
    for (const char* format : {"ogg", "flac"}) {
        const words_t comments{"-metadata", "ARTIST=A=B", "-metadata", "ARTISTSORT=x",
                               "-metadata", "Title=T",    "-metadata", "TITLES=y"};
        ASSERT_TRUE(open(audio_bytes({.format = format, .options = comments})));
        EXPECT_EQ(song(), "A=B|T");
    }
}

TEST_F(readers, flac_goes_by_each_frames_own_bits_and_channels) {
    // STREAMINFO announces stereo, but the one frame is mono: 16 samples of 8 bits, all -3.
    const std::string file =
        "fLaC\x80\0\0\x22\0\x10\0\x10\0\0\0\0\0\0\x0A\xC4\x42\x70\0\0\0\0"s + std::string(16, '\0');
    const auto crc = [](const std::string& bytes, int width, unsigned polynomial) {
        unsigned sum = 0;
        for (const unsigned char byte : bytes) {
            sum ^= byte << (width - 8);
            for (int bit = 0; bit < 8; ++bit) {
                sum = sum << 1 ^ (sum >> (width - 1) & 1 ? polynomial : 0);
            }
        }
        return id3_number(sum, width / 8, 8);
    };
    std::string frame = "\xFF\xF8\x69\x02\0\x0F"s;
    frame += crc(frame, 8, 0x07) + "\0\xFD"s;
    frame += crc(frame, 16, 0x8005);

    ASSERT_TRUE(open(file + frame));
    EXPECT_EQ(read(), 16);
    EXPECT_EQ(left[15], -3 * 256);
    EXPECT_EQ(right[15], -3 * 256);
    EXPECT_EQ(read(), 0);
}

// Found by fuzzing: libvorbis divides by zero when it is asked again to start on codebooks that it refused.
TEST_F(readers, a_chain_whose_codebooks_are_broken_is_not_tried_twice) {
    std::string first_link = audio_bytes({"ogg", {440}, 0.3, 16000});
    const std::size_t at = first_link.find("J-e\316AH");
    ASSERT_NE(at, std::string::npos);
    first_link.replace(at, 6, "A\316eHJ-");
    EXPECT_FALSE(open(with_ogg_checksums(first_link) + audio_bytes({"ogg"})) && read_all() >= 0);
}

// Found by fuzzing, and seen by AddressSanitizer: vorbisfile leaks when it surveys such a chain.
TEST_F(readers, a_chain_plays_up_to_a_link_whose_headers_are_damaged) {
    std::string damaged = audio_bytes({.format = "ogg", .rate = 32000});
    damaged.replace(damaged.find("\5vorbis") + 8, 3, "xyz");
    ASSERT_TRUE(open(audio_bytes({"ogg"}) + audio_bytes({"ogg", {440}}) + with_ogg_checksums(damaged)));
    EXPECT_GT(read(), 0);
    EXPECT_EQ(read_all(), -1);
    EXPECT_THAT(drov_log_get_error(), StartsWith("ov_read returned an error: -"));
}

TEST_F(readers, vorbis_without_a_nominal_bitrate_has_its_average) {
    std::string file = audio_bytes({.format = "ogg", .seconds = 60});
    ASSERT_TRUE(open(file));
    EXPECT_EQ(input->bitrate, 112);
    ASSERT_TRUE(open(with_ogg_checksums(file.replace(48, 4, 4, '\0'))));
    EXPECT_NEAR(input->bitrate, static_cast<double>(file.size()) * 8 / 60 / 1000, 2);
}

TEST_F(readers, progress_moves_and_a_read_error_is_no_end) {
    for (const char* format : {"ogg", "flac", "m4a", "mp2"}) {
        SCOPED_TRACE(format);
        const std::string file = audio_bytes({.format = format, .seconds = 60});
        ASSERT_TRUE(open(file));
        EXPECT_NEAR(read_all(), 60 * 44100, 2000);
        EXPECT_GT(input->bytes_read, input->filesize * 95 / 100);

        ASSERT_TRUE(open(file));
        const descriptor_t unreadable{::open("/dev/null", O_WRONLY)};
        dup2(unreadable.get(), input->fd.get());
        EXPECT_EQ(read_all(), -1);
        EXPECT_THAT(drov_log_get_error(), ContainsRegex("Bad file descriptor|Error reading MP4"));
    }
}

TEST_F(readers, truncated_and_damaged_files_come_to_an_end_and_leave_nothing_open) {
    const std::size_t descriptors = count_entries("/proc/self/fd");
    for (const track_t& track : {track_t{"ogg"},
                                 {"flac"},
                                 {"mp3"},
                                 {"mp2"},
                                 {"m4a"},
                                 {.format = "m4a", .options = {"-movflags", "faststart"}}}) {
        const std::string file = audio_bytes(track);
        for (std::size_t at = 5; at < file.size(); at += at / 3) {
            const std::string damaged = std::string(file).replace(at, 40, random_bytes(40, at));
            for (const std::string& bytes : {file.substr(0, at), damaged}) {
                EXPECT_LT(open(bytes) ? read_all() : 0, 10 * 44100) << track.format << " at " << at;
            }
        }
    }
    input.reset();
    EXPECT_EQ(count_entries("/proc/self/fd"), descriptors);

    std::string ogg = audio_bytes({.format = "ogg", .seconds = 4});
    ASSERT_TRUE(open(ogg.replace(ogg.size() * 2 / 3, 4, "hole")));
    EXPECT_GT(read_all(), 2 * 44100) << "a hole costs its page, not the track";
}

} // namespace
