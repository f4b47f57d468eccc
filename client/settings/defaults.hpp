// What the configuration holds before the file and the switches have had their say, and the search for that
// file.
#pragma once

#include "client/core/config.hpp"

#include <string>

void drov_setup_config_defaults(drov_config_t& config);

// Appends a stream that has every default.
drov_stream_t& drov_setup_stream_defaults(drov_config_t& config);

// Installs the crossfader, if the seconds are more than 0.
void drov_setup_crossfade(drov_config_t& config, int seconds);

// Looks for the file under its name and then under "etc". It need not exist.
void drov_setup_read_config_file(drov_config_t& config, const std::string& name);
