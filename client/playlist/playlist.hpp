// The one way to the playlist module. Any thread may ask; the module is never entered by two at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Any name that is not known means the builtin module.
drov_playlist_type_t drov_playlist_type(std::string_view name);

// The main thread only. A module that cannot start ends the program.
int drov_playlist_init();
void drov_playlist_shutdown();

// The next path; none when the module has no more, or has stopped waiting for one because of a shutdown.
std::optional<std::string> drov_playlist_get_next();

// The current track's song text and line, if the module knows them.
std::optional<std::string> drov_playlist_get_metadata();
int drov_playlist_get_lineno();

int drov_playlist_reload();
