/*
 * Sends MP3 and Ogg data through a brell connection in pieces of various sizes. It then compares
 * what the server received with the frames or pages alone, and the time counted in the record with
 * the length of the audio. Each call of send_in_pieces() opens and closes a connection of its own,
 * so one record serves for many runs.
 */
#include "tests/libbrell/fixture.hpp"
#include "tests/support/audio.hpp"
#include "tests/support/files.hpp"
#include "tests/support/ogg_pages.hpp"

#include <algorithm>
#include <cstdint>
#include <ogg/ogg.h>

namespace {

using namespace std::string_literals;

struct format : brell_fixture_t {
    std::uint64_t microseconds = 0;

    std::string send_in_pieces(std::string_view data, std::size_t piece_size) {
        EXPECT_EQ(brell_open(record), BRELL_ERROR_NONE);
        for (std::size_t at = 0; at < data.size(); at += piece_size) {
            EXPECT_EQ(brell_send(record, bytes_of(data.substr(at, piece_size))), BRELL_ERROR_NONE);
        }
        microseconds = record->senttime;
        return finish().audio;
    }
};

// The filling of 0xFF looks like the start of a frame header, so a parser that searched inside a
// frame instead of skipping its whole length would be misled. The size must not be below that of
// the header.
std::string frame(const std::string& header, std::size_t size) {
    return header + std::string(size - header.size(), '\xFF');
}

TEST_F(format, mp3_arrives_as_its_frames_alone_in_pieces_of_any_size) {
    // At 128 kbit/s and 44100 Hz a frame has 144 * 128000 / 44100 = 417 bytes, and the padding bit
    // adds one.
    const std::string padded = frame("\xFF\xFB\x92\x00"s, 418); // 26122 µs
    const std::string mpeg2 = frame("\xFF\xF3\x80\xC0"s, 208);  // 64 kbit/s at 22050 Hz: 26122 µs
    const std::string mpeg25 = frame("\xFF\xE3\x14\xC0"s, 48);  // 8 kbit/s at 12000 Hz: 48000 µs
    const std::string not_ours = "\xFF\xFD\x90\x00"             // Layer II
                                 "\xFF\xFB\x00\x00"             // free format
                                 "\xFF\xFB\xF0\x00"             // forbidden bitrate
                                 "\xFF\xFB\x9C\x00"s;           // reserved rate
    // The single 0xFF before the padded frame makes a false start: the search has to go on at the
    // very next byte, or it would miss the real header.
    const std::string data =
        "junk" + plain_frames(3, 'a') + "\xFF" + padded + not_ours + mpeg2 + mpeg25 + "TAG..";

    // The smallest sizes split the 4-byte headers at different places, and those near 417 let the
    // cuts drift slowly through the frames.
    for (const std::size_t piece_size : {1, 2, 3, 4, 5, 7, 100, 417, 419, 420, 4096}) {
        SCOPED_TRACE(piece_size);
        EXPECT_TRUE(send_in_pieces(data, piece_size) == plain_frames(3, 'a') + padded + mpeg2 + mpeg25);
        // Three plain frames, the padded one and the MPEG-2 one take 26122 µs each, and the
        // MPEG-2.5 one takes 48000.
        EXPECT_EQ(microseconds, 5 * 26122U + 48000U);
    }
}

TEST_F(format, chained_ogg_arrives_as_its_pages_alone_and_only_vorbis_counts_as_time) {
    const std::string chain = audio_bytes({.format = "ogg", .seconds = 2}) +
                              audio_bytes({.format = "ogg", .options = {"-c:a", "flac"}}) +
                              audio_bytes({.format = "ogg", .tones = {440}, .rate = 22050});
    const std::string with_junk = "junk, junk" + std::string(chain).insert(chain.rfind("OggS"), "junk");
    brell_set_format(record, BRELL_FORMAT_OGG);
    for (const std::size_t piece_size : {1, 1000, 1'000'000}) {
        EXPECT_TRUE(send_in_pieces(with_junk, piece_size) == chain);
        // The two Vorbis links make 2 + 1 seconds; the FLAC link between them arrives as well but
        // adds no time.
        EXPECT_NEAR(microseconds, 3'000'000, 50'000); // each link ends with a whole block
    }
}

TEST_F(format, packets_that_vorbis_refuses_take_no_time) {
    std::string file = audio_bytes({.format = "ogg", .seconds = 3});
    brell_set_format(record, BRELL_FORMAT_OGG);
    send_in_pieces(file, 4096);
    const std::uint64_t whole = microseconds;

    // Spoil every packet of the last page but one, a second's worth: an odd first byte means "no audio".
    const std::size_t last = file.rfind("OggS");
    const std::size_t spoilt = file.rfind("OggS", last - 1);
    auto* start = reinterpret_cast<unsigned char*>(&file[spoilt]);
    // An Ogg page header has 27 fixed bytes, the last of which counts the segments, and then one
    // length byte for each segment.
    const long header_length = 27 + start[26];
    ogg_page page{start, header_length, start + header_length,
                  static_cast<long>(last - spoilt) - header_length};
    // A long block yields 1024 samples per packet, so 43 packets, for example, would take 998458
    // µs.
    const std::uint64_t lost = std::uint64_t{1'000'000} * 1024 * ogg_page_packets(&page) / 44100;
    // The page points into the file's own text, so this changes the file. The header stays intact,
    // and with it the number of packets.
    std::fill_n(page.body, page.body_len, 1);
    // Without fresh checksums the page as a whole would count as damaged, and its packets would
    // never be judged.
    file = with_ogg_checksums(file);

    EXPECT_TRUE(send_in_pieces(file, 4096) == file);
    EXPECT_NEAR(microseconds, whole - lost, 2);
}

} // namespace
