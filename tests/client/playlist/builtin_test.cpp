#include "client/playlist/playlist.hpp"
#include "tests/client/fixture.hpp"

#include <chrono>
#include <filesystem>

namespace {

struct builtin_playlist : module_fixture_t {
    int version = 0;

    ~builtin_playlist() override { drov_playlist_shutdown(); }

    void save(const std::string& lines) {
        config.playlist.file = folder.write("playlist.txt", lines);
        std::filesystem::last_write_time(config.playlist.file,
                                         std::chrono::file_clock::now() + std::chrono::hours(++version));
    }

    // The next entries, each with its line number.
    static std::string take(int count) {
        std::string entries;
        while (count-- > 0) {
            entries += drov_playlist_get_next().value_or("none");
            entries += std::to_string(drov_playlist_get_lineno()) + " ";
        }
        return entries;
    }
};

TEST_F(builtin_playlist, repeats_its_entries_whatever_the_blank_lines_and_line_ends) {
    save("\na\r\n\r\n\nb\n" + std::string(1024, 'c'));
    drov_playlist_init();
    EXPECT_EQ(take(6), "a1 b2 " + std::string(1023, 'c') + "3 c4 a1 b2 ");
    EXPECT_FALSE(drov_playlist_get_metadata());
    EXPECT_EQ(drov_playlist_reload(), 0);
}

TEST_F(builtin_playlist, keeps_its_place_when_the_file_changes) {
    save("\n\na\n\nb\nc\n");
    drov_playlist_init();
    EXPECT_EQ(take(2), "a1 b2 ");
    save("\n\nA\n\nB\nC\nD\n");
    EXPECT_EQ(take(1), "C3 ");
    save("x\ny\n");
    EXPECT_EQ(take(1), "x1 ");
    std::filesystem::remove(config.playlist.file);
    EXPECT_EQ(take(2), "y2 x1 ");
    save("\n\n");
    EXPECT_EQ(take(1), "none0 ");
    EXPECT_STREQ(drov_log_get_error(), "Unreadable or empty playlist");
}

TEST_F(builtin_playlist, is_shuffled_once_and_leaves_no_file) {
    words_t entries;
    std::string lines;
    for (int i = 0; i < 50; ++i) {
        lines += "\n" + entries.emplace_back(std::to_string(i));
    }
    save(lines);
    config.playlist.randomize = true;
    drov_playlist_init();
    EXPECT_EQ(count_entries(folder.path()), 1U);
    save("changed\n");

    std::array<words_t, 2> passes;
    for (words_t& pass : passes) {
        while (pass.size() < entries.size()) {
            pass.push_back(drov_playlist_get_next().value_or(""));
        }
    }
    EXPECT_THAT(passes[0], testing::UnorderedElementsAreArray(entries));
    EXPECT_NE(passes[0], entries);
    EXPECT_NE(passes[0], words_t(entries.rbegin(), entries.rend()));
    EXPECT_EQ(passes[1], passes[0]);
}

} // namespace
