/*
 * Feeds cue records, cut into pieces of several sizes, to the display and compares the text it
 * returns with what a watcher should see.
 */
#include "client/control/cue_display.hpp"

#include <gtest/gtest.h>

namespace {

TEST(cue_display, shows_a_heading_for_each_track_however_the_bytes_are_cut) {
    // The first two records describe the same track, so the second adds only its progress. The
    // third has too few lines and shows nothing. The fifth has an empty artist and an empty title,
    // which must not be taken for the end of the record.
    const std::string records = "a.mp3\n400\n128\n0:0:4:10\n12.345678\n3\nArtist\nTitle\n\n\n"
                                "a.mp3\n400\n128\n0:0:4:10\n100.000000\n3\nArtist\nTitle\n\n\n"
                                "too\nfew\nlines\nto\nshow\n\n\n"
                                "a.mp3\n400\n128\n0:0:4:10\n0.5\n4\n\nOnly a title\n\n\n"
                                "-\n0\n0\n0:0:0:0\n0.000000\n4\n\n\n\n\n"
                                "cut\n1\n2\n3\n4\n5\n" +
                                std::string(2000, 'a') + "\n\n";
    // The percentage is cut, not rounded, to five characters: 12.345678 gives 12.34. The artist of
    // 2000 letters is cut to 158.
    const std::string shown =
        "Playlist line: 3\nFile: \"a.mp3\"\nArtist: Artist\nTitle: Title\nSize: 400 bytes, song length: 0:0:4:10\n"
        "bitrate: 128 kbits/s, played 12.34%   \rbitrate: 128 kbits/s, played 100.0%   \r"
        "\n\nPlaylist line: 4\nFile: \"a.mp3\"\nArtist: \nTitle: Only a title\nSize: 400 bytes, song length: 0:0:4:10\n"
        "bitrate: 128 kbits/s, played 0.5%   \r"
        "\n\nPlaylist line: 4\nFile: \"-\"\nArtist: \nTitle: \nSize: 0 bytes, song length: 0:0:0:0\n"
        "bitrate: 0 kbits/s, played 0.000%   \r"
        "\n\nPlaylist line: 5\nFile: \"cut\"\nArtist: " +
        std::string(158, 'a') +
        "\nTitle: \nSize: 1 bytes, song length: 3\nbitrate: 2 kbits/s, played 4%   \r";

    // Single bytes split every line, and 10,000 takes all the records in one piece.
    for (const std::size_t piece_size : {1, 7, 10'000}) {
        drov_cue_display_t display;
        std::string text;
        for (std::size_t at = 0; at < records.size(); at += piece_size) {
            text += drov_cue_display_feed(display, records.substr(at, piece_size));
        }
        EXPECT_EQ(text, shown);
    }
}

} // namespace
