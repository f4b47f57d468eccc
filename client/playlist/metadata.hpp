// What is known about the song being played, and telling the servers. The main thread calls these.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// No more of an artist, a title, or the two together is ever used.
constexpr std::size_t DROV_LONGEST_SONG_TEXT = 1023;

// Replaces both; an empty text means unknown.
void drov_metadata_set(std::string_view artist, std::string_view title);

// The song text of a track without a title is made from its path.
void drov_metadata_set_filename(const char* path);

// The path without its directories and its last extension.
std::optional<std::string> drov_metadata_clean_filename(const char* path);

// Copies the texts, cut to fit and terminated.
void drov_metadata_get(std::span<char> artist, std::span<char> title);

enum drov_update_time_t {
    DROV_UPDATE_NOW,
    DROV_UPDATE_DELAYED, // gives a server time to set up a mount that was just made
};

// Sends the song text to every stream, on a thread of its own.
void drov_metadata_update(drov_update_time_t when);

// Waits until no update uses the streams any more.
void drov_metadata_shutdown();
