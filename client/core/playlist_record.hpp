// The playlist's part of the configuration. Only playlist/playlist.cpp calls the slots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum drov_playlist_type_t : std::uint8_t {
    DROV_PLAYLIST_BUILTIN = 0,
    DROV_PLAYLIST_PYTHON = 1, // known, but refused at start-up
    DROV_PLAYLIST_PERL = 2,   // likewise
    DROV_PLAYLIST_REXX = 3,
};

// The settings, and the slots that a module's init fills. That answers a negative number, with the last
// error set, when it fails.
struct drov_playlist_t {
    drov_playlist_type_t type = DROV_PLAYLIST_BUILTIN;
    bool randomize = false;
    std::string file;
    std::string module;

    std::optional<std::string> (*get_next)() = nullptr;
    std::string (*get_metadata)() = nullptr; // may stay empty
    int (*get_lineno)() = nullptr;           // may stay empty
    int (*reload)() = nullptr;               // may stay empty
    void (*shutdown)() = nullptr;
};
