// What the Ogg format keeps for each logical stream, and the codecs that can tell a page's playing time.
#pragma once

#include "platform/owned.hpp"

#include <cstdint>
#include <ogg/ogg.h>

struct brell_ogg_codec_t;

// Releases this codec state alone; detach `next` first.
void brell_ogg_free_codec(brell_ogg_codec_t* codec);

struct brell_ogg_codec_t {
    ogg_stream_state stream{};
    std::uint32_t headers = 0;    // header packets read so far
    std::uint64_t codec_time = 0; // microseconds: the connection's time at the stream's start, plus its audio

    // All three stay empty for a codec that we do not know.
    void* codec_data = nullptr;
    int (*read_page)(brell_ogg_codec_t& codec) = nullptr; // takes the packets in `stream`; -1 gives it up
    void (*free_data)(void* codec_data) = nullptr;

    owned<brell_ogg_codec_t, brell_ogg_free_codec> next;
};

// Examines the first packet in `stream`; fills the codec's slots and answers 0 if it is a Vorbis header.
int brell_vorbis_open(brell_ogg_codec_t& codec);
