// The cue text: what is playing and how far it has got, for the cue file and the control channel.
// The main thread only. No failure here affects the playing.
#pragma once

#include "client/core/input.hpp"

#include <cstddef>

// The lines of the text.
enum drov_cue_field_t {
    DROV_CUE_PATH,
    DROV_CUE_SIZE,
    DROV_CUE_BITRATE,
    DROV_CUE_LENGTH,
    DROV_CUE_PERCENT,
    DROV_CUE_LINENO,
    DROV_CUE_ARTIST,
    DROV_CUE_TITLE,
    DROV_CUE_FIELDS,
};

constexpr std::size_t DROV_LONGEST_CUE_TEXT = 2079;

void drov_cue_set_lineno(int lineno);

// Runs after every chunk, so it allocates nothing.
void drov_cue_update(const drov_input_t& input);

// Removes the cue file.
void drov_cue_shutdown();
