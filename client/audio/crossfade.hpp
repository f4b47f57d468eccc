// The crossfader: a delay line, whose content is mixed into the start of each new track.
#pragma once

#include "client/core/plugin.hpp"

// The seconds are more than 0. There is one crossfader: another call replaces its length.
const drov_plugin_t* drov_crossfade_plugin(int seconds);
