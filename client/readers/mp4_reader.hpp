// The reader of AAC in an MP4 file: the first audio track, if it decodes to two channels. Never standard
// input.
#pragma once

#include "client/core/input.hpp"

drov_probe_t drov_mp4_open(drov_input_t& input, drov_bytes_t header);
