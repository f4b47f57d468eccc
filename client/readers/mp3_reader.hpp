// The reader of MPEG audio. It serves whole frames and nothing else, so neither a raw stream nor the decoder
// ever meets junk. A read needs room for DROV_CHUNK_SIZE bytes, and gives frames of one sample rate.
#pragma once

#include "client/core/input.hpp"

drov_probe_t drov_mp3_open(drov_input_t& input, drov_bytes_t header);
