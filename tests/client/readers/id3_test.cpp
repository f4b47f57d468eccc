#include "tests/client/fixture.hpp"
#include "tests/support/id3_tags.hpp"

namespace {

using namespace std::string_literals;
using id3 = module_fixture_t;

TEST_F(id3, artist_and_title_are_found_and_the_audio_begins_behind_the_tag) {
    const auto both = [](int version) {
        return id3_text(version, "TPE1", "A") + id3_text(version, "TIT2", "T");
    };
    const auto title = [](const std::string& data) { return id3v2(3, id3_frame(3, "TIT2", data)); };
    // The picture holds frames, which would be played if it were not skipped.
    const auto picture = [](int version) {
        return id3_frame(version, "APIC", plain_frames(10).substr(0, 4070));
    };
    std::string long_utf16 = "\2";
    std::string long_utf8;
    for (int i = 0; i < 3000; ++i) {
        long_utf16 += "\0\xE9"s;
        long_utf8 += i < 511 ? "é" : "";
    }

    const std::string marked = "\1\xFF\xFET\0\xFF\0"s;
    const std::string cover = random_bytes(9000) + std::string(255, '\xFF');

    const std::pair<std::string, std::string> cases[] = {
        {id3v2(2, id3_text(2, "TT2", std::string(255, 't')) + id3_text(2, "TP1", "A")),
         "A|" + std::string(255, 't')},
        {id3v2(3, picture(3) + both(3) + plain_frames(3)), "A|T"},
        {id3v2(4, picture(4) + both(4), 0x10) + "3DI\xFF\xFB\x90\0\0\0\0"s, "A|T"},
        {id3v2(3, "\0\0\0\6\0\0\0\0\0\0"s + both(3), 0x40), "A|T"},
        {id3v2(4, "\0\0\0\6\1\0"s + both(4), 0x40), "A|T"},
        {id3v2(5, both(4)), "Old artist|Old title"},
        {title("\0caf\xE9\0second"s), "|caf\xE9"},
        {title("\3café"), "|café"},
        {title("\1\xFF\xFE"
               "a\0\xAC\x20\x3C\xD8\xB5\xDF\0\0x\0"s),
         "|a€🎵"},
        {title("\1\xFE\xFF\0a\xD8\x3C\0b\0"s), "|a\uFFFDb"},
        {title(long_utf16), "|" + long_utf8},
        {title('\0' + std::string(70'000, 'x')), "|" + std::string(1023, 'x')},
        {id3v2(3, id3_frame(3, "TIT2", "") + '\0'), "|"},
        // Unsynchronised: as a whole, or in version 4 frame by frame.
        {id3v2(2, unsynchronised(id3_frame(2, "TT2", marked)), 0x80), "|Tÿ"},
        {id3v2(3, unsynchronised(id3_frame(3, "APIC", cover) + id3_frame(3, "TIT2", marked)), 0x80), "|Tÿ"},
        {id3v2(3, unsynchronised(both(3) + id3_frame(3, "APIC", cover)), 0x80), "A|T"},
        {id3v2(4, id3_frame(4, "TIT2", unsynchronised(marked)), 0x80), "|Tÿ"},
        {id3v2(4, id3_frame(4, "TPE1", unsynchronised("\0\0\0\7"s + marked), 0x03) +
                      id3_frame(4, "TIT2", marked)),
         "Tÿ|Tÿ"},
        // In a group, compressed, or encrypted.
        {id3v2(3, id3_frame(3, "TIT2", "g" + marked, 0x20)), "|Tÿ"},
        {id3v2(4, id3_frame(4, "TIT2", "g\0\0\0\7"s + marked, 0x41) + id3_frame(4, "TPE1", "g", 0x41)),
         "|Tÿ"},
        {id3v2(2, id3_text(2, "TT2", "x"), 0x40), "Old artist|Old title"},
        {id3v2(3, id3_frame(3, "TIT2", marked, 0x80) + id3_frame(3, "TPE1", marked, 0x40)),
         "Old artist|Old title"},
        {id3v2(4, id3_frame(4, "TIT2", marked, 0x09) + id3_frame(4, "TPE1", marked, 0x04)),
         "Old artist|Old title"},
        // Sizes that the tag cannot hold.
        {id3v2(3, id3_text(3, "TPE1", "A") + "TIT2\xFF\xFF\xFF\xF0\0\0\0T"s), "A|"},
        {id3v2(3, "\xFF\xFF\xFF\xF0\0\0"s + both(3), 0x40), "Old artist|Old title"},
    };
    const std::string frames = plain_frames(20, 'x');
    for (const auto& [tag, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(tag.substr(0, 40)));
        ASSERT_TRUE(open(tag + frames + id3v1("Old artist   ", "Old title")));
        EXPECT_EQ(song(), expected);
        EXPECT_TRUE(read_raw() == frames);
    }
}

TEST_F(id3, a_full_v1_field_is_taken_whole_and_a_v2_tag_may_claim_more_than_the_file_has) {
    ASSERT_TRUE(open(plain_frames(20) + id3v1("A", std::string(30, 't'))));
    EXPECT_EQ(song(), "A|" + std::string(30, 't'));

    EXPECT_FALSE(open("ID3\3\0\0\x7F\x7F\x7F\x7F"s + "TIT2\x0F\0\0\0\0\0"s + plain_frames(20)));
    EXPECT_STREQ(drov_log_get_error(), "Short file");
}

} // namespace
