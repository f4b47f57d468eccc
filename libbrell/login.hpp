// The connect sequence: connect, write the login request, read and check the answer, open the format.
#pragma once

#include "libbrell/connection.hpp"

// Goes as far as it can. 0 when connected; BRELL_ERROR_BUSY when a non-blocking record has to wait;
// any other code leaves the record closed.
int brell_connect_step(brell_t& self);

// Reads once into the read queue. 0 when the answer is complete, BRELL_ERROR_BUSY while it is not.
int brell_read_response(brell_t& self);

// Each empties the read queue. 0 when the server accepted the login, BRELL_ERROR_LOGIN when it did not.
int brell_parse_response(brell_t& self);
int brell_parse_http_response(brell_t& self);
int brell_parse_xaudiocast_response(brell_t& self);
