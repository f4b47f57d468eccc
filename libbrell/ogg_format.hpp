// The Ogg stream format: forwards whole pages unchanged. The time sent follows the logical stream that is
// furthest; a stream whose codec we do not know is sent without timing.
#pragma once

#include "libbrell/connection.hpp"

#include <cstdint>
#include <span>

// Installs the two functions below in the record.
int brell_ogg_open(brell_t& self);
int brell_ogg_send(brell_t& self, std::span<const std::uint8_t> audio);
void brell_ogg_close(brell_t& self);
