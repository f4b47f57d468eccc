// Writes a folder of seeds for each fuzzing run into the current folder, named FUZZER-SUBJECT.
#include "tests/support/audio.hpp"
#include "tests/support/files.hpp"
#include "tests/support/id3_tags.hpp"

#include <filesystem>
#include <map>

namespace {

using namespace std::string_literals;

std::string stereo(const std::string& format, const words_t& options = {}) {
    // The caller's options come after the tags, in one list.
    return audio_bytes({format, {440, 880}, 0.3, 44100, tagged("Artist", "Title") + options});
}

std::string mono(const std::string& format, const words_t& options = {}) {
    return audio_bytes({format, {440}, 0.3, 16000, options});
}

std::string tag(int version, int flags = 0, const std::string& extended_header = "") {
    // The s suffix keeps the zero byte inside the text; converted from a plain literal, the string
    // would end after the T.
    const std::string utf16 = "\1\xFF\xFET\0\x3C\xD8\xB5\xDF"s;
    // ID3v2.2 names its frames with three letters and later versions with four, hence the choice
    // of each name by version.
    return id3v2(version,
                 extended_header + id3_frame(version, version < 3 ? "PIC" : "APIC", "picture") +
                     id3_text(version, version < 3 ? "TP1" : "TPE1", "Artist") +
                     id3_frame(version, version < 3 ? "TT2" : "TIT2", utf16),
                 flags);
}

} // namespace

int main() {
    // The first seed has a tag at both ends; the others vary the bit rate, the channels, the
    // sample rate and the layer.
    const words_t mp3{tag(3) + stereo("mp3") + id3v1("Artist", "Title"), mono("mp3", {"-b:a", "8k"}),
                      stereo("mp3", {"-q:a", "5", "-write_xing", "1"}), stereo("mp2", {"-b:a", "64k"})};
    // Noise with the first four bytes of a frame written over offset 1000, so that a search for a
    // frame header meets one with no frame behind it. The length stays 3000.
    const std::string junk = random_bytes(3000).replace(1000, 4, plain_frames(1), 0, 4);
    // The first file breaks off a track after 4000 bytes, and puts a tag full of noise before the
    // next one. The second changes sample rate and layer between tracks, and the third ends in a
    // cut track.
    const words_t untidy_mp3{junk + stereo("mp3").substr(0, 4000) + id3v2(3, junk) + stereo("mp3") +
                                 "APETAGEX" + junk,
                             mono("mp3", {"-b:a", "8k"}) + stereo("mp3") + stereo("mp2", {"-b:a", "64k"}),
                             stereo("mp2", {"-b:a", "64k"}) + stereo("mp3").substr(0, 4000)};
    // The second seed chains two streams, so the sample rate goes from 16000 to 44100 in the
    // middle of the file.
    const words_t ogg{stereo("ogg"), mono("ogg") + stereo("ogg"), mono("ogg", {"-page_duration", "50000"})};
    const std::map<std::string, words_t> seeds{
        {"input-mp3", mp3 + untidy_mp3},
        {"input-ogg", ogg},
        {"input-flac",
         {stereo("flac", {"-metadata_header_padding", "0"}), mono("flac", {"-sample_fmt", "s32"})}},
        {"input-mp4",
         {stereo("m4a"), mono("m4a", {"-movflags", "faststart"}), mono("m4a", {"-movflags", "empty_moov"})}},
        {"stream_format-mp3", mp3},
        {"stream_format-ogg", ogg},
        {"id3-tags",
         {id3v2(3, unsynchronised(tag(3).substr(10)), 0x80),
          id3v2(4, id3_frame(4, "TIT2", unsynchronised("g\0\0\0\5\1\xFF\xFET\0"s), 0x43)), tag(2),
          tag(3, 0x40, "\0\0\0\6\0\0\0\0\0\0"s), tag(4, 0x50, "\0\0\0\6\1\0"s)}},
        {"http-messages", {"HTTP/1.0 200 OK\r\nServer: x\r\n\r\n", "GET /a?b=%41+c&d HTTP/1.0\nHost: h\n\n"}},
        {"cue_records-pipe", {"a.mp3\n400\n128\n0:0:4:10\n12.345678\n3\n\nTitle\n\n\n"}},
    };
    for (const auto& [run, files] : seeds) {
        // A folder that is already there is no error, so the program can run again over its
        // earlier output.
        std::filesystem::create_directory(run);
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Numbers start from 0 in each folder: input-mp3 gets seed0 to seed3 from the plain
            // files and seed4 to seed6 from the untidy ones.
            write_file(run + "/seed" + std::to_string(i), files[i]);
        }
    }
}
