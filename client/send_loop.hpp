// Plays one opened input to every stream, chunk by chunk, mounting the streams as they need it.
#pragma once

#include "client/core/config.hpp"
#include "client/core/input.hpp"

// The main thread only. 0 when the input ended or was skipped; -1, with the last error set, when the track
// failed. A stream that keeps failing ends the program.
int drov_stream_play(drov_config_t& config, drov_input_t& input);
