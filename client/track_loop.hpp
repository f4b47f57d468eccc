// The main thread's outer loop: takes track after track from the playlist and plays it.
#pragma once

#include "client/core/config.hpp"

[[noreturn]] void drov_stream_loop(drov_config_t& config);
