// The reader of MPEG audio. It serves the bytes from the first frame to the end of the last whole one.
#pragma once

#include "client/input.hpp"

drov_probe_t drov_mp3_open(drov_input_t& input, drov_bytes_t header);
