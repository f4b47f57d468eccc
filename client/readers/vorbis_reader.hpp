// The reader of Ogg Vorbis. It follows a chained file from link to link, with each link's rate and title.
#pragma once

#include "client/core/input.hpp"

drov_probe_t drov_vorbis_open(drov_input_t& input, drov_bytes_t header);
