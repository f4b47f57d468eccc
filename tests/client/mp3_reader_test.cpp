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
    };
    for (const auto& [what, before, audio, after, bitrate] : cases) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(open((before + audio).append(after)));
        EXPECT_EQ(input->bytes_read, std::ssize(before));
        EXPECT_EQ(input->bitrate, bitrate);
        EXPECT_TRUE(read_raw() == audio);
        EXPECT_EQ(input->bytes_read, input->filesize);
    }
}

TEST_F(mp3_reader, says_why_it_refuses) {
    const std::pair<std::string, const char*> cases[] = {
        {"ab", "Not MP3, Ogg Vorbis, FLAC or MP4/AAC audio"},
        {"OggS" + plain_frames(3), "Not MP3, Ogg Vorbis, FLAC or MP4/AAC audio"},
        {id3v2(3, "0123456789") + "abc", "Short file"},
        {plain_frames(1).substr(0, 416), "Couldn't find synch"},
        {"\xFF\xFB\x00\x00"s + std::string(9000, 'f'), "Couldn't find synch"}, // free format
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

} // namespace
