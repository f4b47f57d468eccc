// The login requests of the three protocols. Each function appends to the record's write queue and
// answers 0 or BRELL_ERROR_NO_MEMORY.
#pragma once

#include "libbrell/connection.hpp"
#include "libbrell/text.hpp"

// Chooses by the record's protocol; BRELL_ERROR_UNSUPPORTED for an unknown one.
int brell_create_request(brell_t& self);

int brell_create_http_request(brell_t& self);
int brell_create_xaudiocast_request(brell_t& self);
int brell_create_icy_request(brell_t& self);

[[gnu::format(printf, 2, 3)]] int brell_queue_printf(brell_t& self, const char* format, ...);

// The whole header line; none without a user or a password, or when memory runs out.
brell_text_t brell_http_basic_authorization(const brell_t* self);
