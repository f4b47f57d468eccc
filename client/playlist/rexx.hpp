// A playlist that a REXX script chooses. The script runs on a thread of its own and fetches its commands
// through DrovCommand; a command counts as answered when it asks for the next.
#pragma once

#include "client/core/playlist_record.hpp"

int drov_playlist_rexx_init(drov_playlist_t& playlist);
