// Artist and title from Vorbis comments, which Ogg Vorbis and FLAC files both carry.
#pragma once

#include <string_view>

// Views into the comments that were given.
struct drov_comments_t {
    std::string_view artist;
    std::string_view title;
};

// Takes one "NAME=value". The last of each name wins.
void drov_comments_add(drov_comments_t& found, std::string_view comment);
