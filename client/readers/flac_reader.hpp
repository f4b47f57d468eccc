// The reader of FLAC. It never seeks, and its probe reads nothing beyond the header bytes.
#pragma once

#include "client/core/input.hpp"

drov_probe_t drov_flac_open(drov_input_t& input, drov_bytes_t header);
