// The connection record, as the library's own modules see it.
#pragma once

#include "libbrell/brell.hpp"
#include "libbrell/dictionary.hpp"
#include "libbrell/queue.hpp"
#include "libbrell/text.hpp"
#include "platform/descriptor.hpp"

#include <chrono>
#include <cstdint>
#include <span>

enum brell_state_t : std::uint8_t {
    BRELL_STATE_UNCONNECTED = 0,
    BRELL_STATE_CONNECT_PENDING = 1,
    BRELL_STATE_REQUEST_PENDING = 2,
    BRELL_STATE_RESPONSE_PENDING = 3,
    BRELL_STATE_CONNECTED = 4,
};

struct brell_t {
    brell_text_t host;
    std::uint16_t port = 8000;
    brell_text_t password;
    unsigned protocol = BRELL_PROTOCOL_HTTP;
    unsigned format = BRELL_FORMAT_OGG;
    brell_dictionary_t audio_info;
    brell_text_t useragent;
    brell_text_t mount;
    brell_text_t name;
    brell_text_t url;
    brell_text_t genre;
    brell_text_t description;
    brell_text_t dumpfile;
    brell_text_t user;
    int is_public = 0;

    // The socket itself never blocks: a blocking record does its own waiting, so that it can give up.
    descriptor_t socket;
    brell_state_t state = BRELL_STATE_UNCONNECTED;
    bool nonblocking = false; // answer BRELL_ERROR_BUSY instead of waiting
    int timeout_seconds = 10;
    std::chrono::steady_clock::time_point deadline; // of the login's current state

    // Installed by the stream format's open; `close` releases `format_data`.
    void* format_data = nullptr;
    int (*send)(brell_t& self, std::span<const std::uint8_t> audio) = nullptr;
    void (*close)(brell_t& self) = nullptr;

    brell_queue_t rqueue;        // the server's answer to the login
    brell_queue_t wqueue;        // bytes waiting for the socket
    std::uint64_t starttime = 0; // library clock at the first send, in milliseconds
    std::uint64_t senttime = 0;  // audio sent, in microseconds
    int error = BRELL_ERROR_NONE;
};
