// Turns the cue records that come through the pipe into what /cue and /now print: a heading for each
// track, and a progress line that is rewritten in place.
#pragma once

#include "client/control/cue.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

struct drov_cue_display_t {
    // The record being collected.
    std::string line;
    std::array<std::string, DROV_CUE_FIELDS> fields;
    std::size_t field_count = 0;

    // The track whose heading was printed last.
    bool has_shown = false;
    std::string last_file;
    int last_line = 0;
};

// Takes the bytes in pieces of any size, and answers what to print for the records that they complete.
std::string drov_cue_display_feed(drov_cue_display_t& display, std::string_view bytes);
