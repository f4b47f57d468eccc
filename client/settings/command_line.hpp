// The '-' switches. Element 0 of the arguments is the program's name.
#pragma once

#include "client/core/config.hpp"

#include <span>

using drov_arguments_t = std::span<const char* const>;

// Finds -c, since the file has to be read before the other switches override it.
void drov_setup_prescan_args(drov_config_t& config, drov_arguments_t arguments);

// Ends the program for -V, for a missing value and for an unknown protocol.
void drov_setup_parse_args(drov_config_t& config, drov_arguments_t arguments);

// Whether this argument is a '-' switch that takes the next one as its value.
bool drov_setup_takes_value(const char* argument);

void drov_setup_usage();
void drov_setup_version();
