#include "libbrell/ogg_format.hpp"

#include "libbrell/ogg_codec.hpp"
#include "libbrell/send.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using codec_owner_t = owned<brell_ogg_codec_t, brell_ogg_free_codec>;

constexpr std::array brell_ogg_codecs{brell_vorbis_open};

struct brell_ogg_state_t {
    ogg_sync_state sync{};
    codec_owner_t codecs; // of the chain's current link, newest first
    bool bos_run = true;  // nothing but first pages so far in this link
};

void brell_ogg_free_codecs(brell_ogg_state_t& state) {
    while (state.codecs) {
        state.codecs = std::move(state.codecs->next);
    }
}

void brell_ogg_open_codec(brell_ogg_codec_t& codec, ogg_page& page) {
    for (const auto open : brell_ogg_codecs) {
        ogg_stream_init(&codec.stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&codec.stream, &page);
        if (open(codec) == BRELL_ERROR_NONE) {
            return;
        }
        ogg_stream_clear(&codec.stream);
    }
}

bool begin_stream(const brell_t& self, brell_ogg_state_t& state, ogg_page& page) {
    if (!std::exchange(state.bos_run, true)) {
        brell_ogg_free_codecs(state);
    }
    codec_owner_t codec{try_new<brell_ogg_codec_t>().release()};
    if (!codec) {
        return false;
    }
    brell_ogg_open_codec(*codec, page);
    codec->headers = 1;
    codec->codec_time = self.senttime;
    codec->next = std::move(state.codecs);
    state.codecs = std::move(codec);
    return true;
}

void time_page(brell_t& self, brell_ogg_state_t& state, ogg_page& page) {
    state.bos_run = false;
    for (brell_ogg_codec_t* codec = state.codecs.get(); codec; codec = codec->next.get()) {
        if (codec->read_page && codec->stream.serialno == ogg_page_serialno(&page)) {
            ogg_stream_pagein(&codec->stream, &page);
            if (codec->read_page(*codec) < 0) {
                codec->read_page = nullptr; // the stream goes on without timing, and nothing of it is kept
                ogg_stream_clear(&codec->stream);
            }
            self.senttime = std::max(self.senttime, codec->codec_time);
            return;
        }
    }
}

bool brell_ogg_send_page(brell_t& self, const ogg_page& page) {
    return brell_send_whole(self, {page.header, page.header + page.header_len}) &&
           brell_send_whole(self, {page.body, page.body + page.body_len});
}

} // namespace

void brell_ogg_free_codec(brell_ogg_codec_t* codec) {
    if (codec->free_data) {
        codec->free_data(codec->codec_data);
    }
    ogg_stream_clear(&codec->stream);
    delete codec;
}

int brell_ogg_open(brell_t& self) {
    std::unique_ptr<brell_ogg_state_t> state = try_new<brell_ogg_state_t>();
    if (!state) {
        return self.error = BRELL_ERROR_NO_MEMORY;
    }
    ogg_sync_init(&state->sync);
    self.format_data = state.release();
    self.send = brell_ogg_send;
    self.close = brell_ogg_close;
    return BRELL_ERROR_NONE;
}

int brell_ogg_send(brell_t& self, std::span<const std::uint8_t> audio) {
    auto& state = *static_cast<brell_ogg_state_t*>(self.format_data);
    char* buffer = ogg_sync_buffer(&state.sync, std::ssize(audio));
    if (!buffer) {
        return self.error = BRELL_ERROR_NO_MEMORY;
    }
    std::copy(audio.begin(), audio.end(), buffer);
    ogg_sync_wrote(&state.sync, std::ssize(audio));

    for (ogg_page page{}; const int found = ogg_sync_pageout(&state.sync, &page);) {
        if (found < 0) {
            continue; // bytes that are no page were skipped
        }
        if (!ogg_page_bos(&page)) {
            time_page(self, state, page);
        } else if (!begin_stream(self, state, page)) {
            return self.error = BRELL_ERROR_NO_MEMORY;
        }
        if (!brell_ogg_send_page(self, page)) {
            return self.error = BRELL_ERROR_SOCKET;
        }
    }
    return self.error = BRELL_ERROR_NONE;
}

void brell_ogg_close(brell_t& self) {
    const std::unique_ptr<brell_ogg_state_t> state{
        static_cast<brell_ogg_state_t*>(std::exchange(self.format_data, nullptr))};
    brell_ogg_free_codecs(*state);
    ogg_sync_clear(&state->sync);
}
