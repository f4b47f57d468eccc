// What the tests of the client stand on.
#pragma once

#include "client/core/config.hpp"
#include "client/core/input.hpp"
#include "client/core/log.hpp"
#include "client/playlist/metadata.hpp"
#include "client/readers/open_input.hpp"
#include "client/settings/defaults.hpp"
#include "tests/support/audio.hpp"
#include "tests/support/files.hpp"
#include "tests/support/station.hpp"
#include "tests/support/wait.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// For tests of the real program. However a test goes, drov must end through its shutdown routine, and
// neither a library nor a sanitizer may have printed anything.
struct station_fixture_t : testing::Test, station_t {
    bool may_print_errors = false;

    void TearDown() override { finish(); }

    void finish() {
        if (drov) {
            EXPECT_EQ(stop(), 1);
            EXPECT_THAT(drov->output(), EndsWith("Drov Exiting..."));
            EXPECT_THAT(drov->errors(),
                        Not(ContainsRegex(may_print_errors ? "Sanitizer|runtime error" : ".")));
            EXPECT_TRUE(wait_until([&] { return !server.has_open_source(); }));
        }
        if (drov && HasFailure()) {
            std::printf("drov printed:\n%s\n", drov->output().substr(0, 6000).c_str());
        }
    }

    // Starts a run that ends by itself after these tracks, over a row of entries that do not exist.
    void start_once(const words_t& tracks, const words_t& switches = {}) {
        write_playlist(tracks + words_t(12, "end"));
        start(switches);
    }

    // Answers what drov printed.
    std::string await_end() {
        drov->wait();
        finish();
        return drov->output();
    }

    std::string play_once(const words_t& tracks, const words_t& switches = {}) {
        start_once(tracks, switches);
        return await_end();
    }

    bool is_told(const std::string& song, std::size_t times = 1) const {
        return wait_until([&] { return server.times_told(song) >= times; });
    }

    sound_t heard(const std::string& mount = "/drov") const { return decode_mp3(server.audio(mount)); }
};

// Whether the two channels carry these tones between the two times, and not each other's.
inline testing::AssertionResult carries(const sound_t& sound, int left, int right, double from, double to) {
    const std::array levels{level_of(sound, 0, left, from, to), level_of(sound, 1, right, from, to),
                            level_of(sound, 0, right, from, to), level_of(sound, 1, left, from, to)};
    const double crosstalk = left == right ? 0 : levels[2] + levels[3];
    if (std::abs(levels[0] - 1) < 0.12 && std::abs(levels[1] - 1) < 0.12 && crosstalk < 0.05) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << left << " and " << right << " Hz from " << from
                                       << " s have the levels " << testing::PrintToString(levels);
}

// For tests of the modules within this process.
struct module_fixture_t : testing::Test {
    scratch_folder_t folder;
    drov_config_t& config = drov_config();
    std::string path;
    std::optional<drov_input_t> input;

    module_fixture_t() {
        drov_setup_config_defaults(config);
        drov_log_set_base_directory(folder.path());
        config.plugins.clear();
    }

    // Opens a file that holds these bytes as `input`.
    bool open(std::string_view bytes) {
        drov_metadata_set({}, {});
        path = folder.write("track", bytes);
        input.emplace().path = path.c_str();
        return drov_stream_open_input(*input) == 0;
    }

    std::string read_raw() {
        std::string bytes;
        std::array<std::uint8_t, DROV_CHUNK_SIZE> chunk{};
        for (int count = 0; (count = input->read(*input, chunk)) > 0;) {
            bytes.append(chunk.begin(), chunk.begin() + count);
        }
        return bytes;
    }

    // "artist|title"
    static std::string song() {
        std::array<char, 2000> artist{};
        std::array<char, 2000> title{};
        drov_metadata_get(artist, title);
        return std::string(artist.data()) + "|" + title.data();
    }
};
