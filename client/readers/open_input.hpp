// Opens a track and finds the reader that takes it. The main thread only.
#pragma once

#include "client/core/input.hpp"

// The record is new but for its `path`. 0, or -1 with the last error set.
int drov_stream_open_input(drov_input_t& input);
