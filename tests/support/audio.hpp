// Making audio files, and listening to what was sent. ffmpeg does both.
#pragma once

#include "tests/support/child.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

constexpr double tone_level = 0.4; // of full scale

struct track_t {
    std::string format = "mp3";       // the file name's ending, such as mp3, ogg, flac or m4a
    std::vector<int> tones{440, 880}; // Hz, one for each channel
    double seconds = 1;
    int rate = 44100;
    words_t options{}; // for ffmpeg. An MP3 is bare frames at 128 kbit/s unless these say otherwise.
};

// The path of such a file, which is made once and then kept in the build folder.
std::string audio_file(const track_t& track);
std::string audio_bytes(const track_t& track);

// The options that tag a track.
words_t tagged(const std::string& artist, const std::string& title);

// MPEG-1 Layer III frames at 128 kbit/s and 44.1 kHz whose bodies hold `filler`; they decode to silence if it
// is 0.
constexpr std::size_t plain_frame_size = 417;
std::string plain_frames(std::size_t count, char filler = '\0');

struct sound_t {
    int rate = 0;
    std::vector<std::vector<float>> channels;
    std::string complaints; // the decoder's, about damaged frames
};

sound_t decode_mp3(std::string_view bytes);
double seconds_of(const sound_t& sound);

// How strong one tone is in one channel between two times, with 1 for `tone_level`.
double level_of(const sound_t& sound, std::size_t channel, double tone, double from, double to);
