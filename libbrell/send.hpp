// Writing to the server. Bytes leave in the order they were handed over; what a non-blocking record's
// socket does not take waits in the write queue.
#pragma once

#include "libbrell/connection.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

// Answers the bytes written, fewer than asked when a non-blocking record's socket is busy.
// Negative for a hard error, or when the server has taken nothing for the record's time limit.
std::ptrdiff_t brell_socket_write_all(brell_t& self, std::span<const std::uint8_t> bytes);

// 0 when the write queue is empty, BRELL_ERROR_BUSY while it is not, or BRELL_ERROR_SOCKET.
int brell_queue_flush(brell_t& self);

// For the stream formats. Answers the length, or an error code.
std::ptrdiff_t brell_send_raw(brell_t* self, std::span<const std::uint8_t> bytes);

// Whether brell_send_raw took all of the bytes; none are no reason to call it.
bool brell_send_whole(brell_t& self, std::span<const std::uint8_t> bytes);
