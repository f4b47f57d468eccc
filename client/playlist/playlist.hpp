// The one way to the playlist module. Any thread may ask; the module is never entered by two at once.
#pragma once

#include "client/core/playlist_record.hpp"

#include <optional>
#include <string>
#include <string_view>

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
