// ID3 tags: takes the song's artist and title from them and keeps them out of the audio.
// A damaged tag is logged, but never makes the input fail.
#pragma once

#include "client/core/input.hpp"

// Looks at the end of an input of known size, and shortens `filesize` by the tag.
void drov_id3v1_parse(drov_input_t& input);

// Consumes the tag that stands at the read point, through the input's raw read.
void drov_id3v2_parse(drov_input_t& input);
