// The real drov, with a folder, an instance id and a recording server of its own.
#pragma once

#include "tests/support/child.hpp"
#include "tests/support/files.hpp"
#include "tests/support/recording_server.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct station_t {
    scratch_folder_t folder; // the current folder and the base directory
    unique_name_t id;
    recording_server_t server;
    std::optional<child_t> drov;
    words_t launcher{}; // a command that starts drov, such as nohup

    explicit station_t(server_options_t options = {}) : server(std::move(options)) {}

    void write_playlist(const words_t& entries) const;

    // The switches that add a stream to this server. The first stream goes there without them.
    words_t stream(const std::string& mount) const;

    void start(const words_t& switches = {});

    // Ends it with SIGTERM, and answers its exit status.
    int stop();

    // The command line of a second invocation for this instance.
    words_t command(const std::string& word) const;

    // Where drov keeps its "log" or "cue" file.
    std::string own_file(const std::string& kind) const;

    // Waits until drov has printed the text so many times.
    bool says(std::string_view text, std::size_t times = 1) const;
};
