// The playlist file: one path on each line, played for ever. In file order it is read again when it has
// changed; shuffled, it is read once.
#pragma once

#include "client/core/playlist_record.hpp"

// Ends the program when the file cannot be opened.
int drov_playlist_builtin_init(drov_playlist_t& playlist);
