/*
 * Carries outgoing bytes from a connection to its socket, and also paces, closes and polls the
 * connection. brell_send passes audio to the record's send hook, or flushes when there is none.
 * brell_send_raw writes directly while the write queue is empty and otherwise appends and flushes,
 * which keeps the bytes in order. What the socket did not take waits for a later flush.
 */
#include "libbrell/send.hpp"

#include "libbrell/clock/clock.hpp"
#include "libbrell/login.hpp"
#include "libbrell/socket/socket.hpp"

#include <chrono>
#include <poll.h>

namespace {

// A socket counts as writable only once much of its buffer is free, so a slow server is found by trying.
constexpr int write_retry_ms = 250;

} // namespace

std::ptrdiff_t brell_socket_write_all(brell_t& self, std::span<const std::uint8_t> bytes) {
    using clock = std::chrono::steady_clock;

    std::ptrdiff_t written = 0;
    clock::time_point last_progress = clock::now();
    while (written < std::ssize(bytes)) {
        if (const std::ptrdiff_t count = brell_sock_write(self.socket.get(), bytes.subspan(written));
            count > 0) {
            written += count;
            last_progress = clock::now();
            continue;
        }
        // The limit counts from the last write that took bytes, so a slow transfer that keeps
        // moving may last longer than timeout_seconds in all.
        if (!brell_sock_recoverable(brell_sock_error()) ||
            clock::now() - last_progress >= std::chrono::seconds(self.timeout_seconds)) {
            self.error = BRELL_ERROR_SOCKET;
            return -1;
        }
        if (self.nonblocking) {
            self.error = BRELL_ERROR_BUSY;
            break;
        }
        // The result of the wait is not needed, as the next write shows whether there is room.
        descriptor_wait(self.socket.get(), POLLOUT, write_retry_ms);
    }
    return written;
}

int brell_queue_flush(brell_t& self) {
    if (self.wqueue.length == 0) {
        return BRELL_ERROR_NONE;
    }
    while (const brell_block_t* block = self.wqueue.head.get()) {
        const auto unsent = std::span{block->data}.subspan(block->sent, block->used - block->sent);
        const std::ptrdiff_t written = brell_socket_write_all(self, unsent);
        if (written < 0) {
            return self.error;
        }
        // This may free the block, so from here on only the size kept in unsent may be used, not
        // the bytes it points to.
        brell_queue_consume(self.wqueue, written);
        if (written < std::ssize(unsent)) {
            return BRELL_ERROR_BUSY;
        }
    }
    return self.error = BRELL_ERROR_NONE;
}

std::ptrdiff_t brell_send_raw(brell_t* self, std::span<const std::uint8_t> bytes) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->state != BRELL_STATE_CONNECTED) {
        return BRELL_ERROR_UNCONNECTED;
    }

    // With older bytes waiting, a direct write would overtake them. If the socket takes 6000 of
    // 10000 bytes here, the other 4000 are queued and the answer is still 10000.
    const bool direct = !bytes.empty() && self->wqueue.length == 0;
    const std::ptrdiff_t written = direct ? brell_socket_write_all(*self, bytes) : 0;
    if (written < 0) {
        return self->error;
    }
    self->error = brell_queue_append(self->wqueue, bytes.subspan(written));
    if (self->error != BRELL_ERROR_NONE) {
        return self->error;
    }

    const int flushed = direct ? BRELL_ERROR_NONE : brell_queue_flush(*self);
    // A busy flush still counts as accepted when new bytes were given, because the queue now holds
    // them. Without new bytes the caller is told that the queue has not emptied.
    const bool accepted = flushed == BRELL_ERROR_NONE || (flushed == BRELL_ERROR_BUSY && !bytes.empty());
    return accepted ? std::ssize(bytes) : flushed;
}

bool brell_send_whole(brell_t& self, std::span<const std::uint8_t> bytes) {
    return bytes.empty() || brell_send_raw(&self, bytes) == std::ssize(bytes);
}

int brell_send(brell_t* self, std::span<const std::uint8_t> audio) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->state != BRELL_STATE_CONNECTED) {
        return self->error = BRELL_ERROR_UNCONNECTED;
    }
    if (self->starttime == 0) {
        self->starttime = brell_time_ms();
    }
    return audio.empty() ? brell_queue_flush(*self) : self->send(*self, audio);
}

void brell_sync(brell_t* self) {
    if (!self || self->senttime == 0) {
        return;
    }
    // The start time is in milliseconds and the sent time in microseconds: with 2500000 sent and
    // 2300 ms elapsed, the call sleeps for 200 ms.
    const std::uint64_t elapsed_ms = brell_time_ms() - self->starttime;
    const std::uint64_t sent_ms = self->senttime / 1000;
    if (sent_ms > elapsed_ms) {
        brell_sleep_ms(static_cast<std::uint32_t>(sent_ms - elapsed_ms));
    }
}

int brell_close(brell_t* self) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->state == BRELL_STATE_UNCONNECTED) {
        return self->error = BRELL_ERROR_UNCONNECTED;
    }
    // The hook has to run before the socket is closed and the queues are dropped, and it is
    // skipped for a connection that never got finished.
    if (self->state == BRELL_STATE_CONNECTED && self->close) {
        self->close(*self);
    }
    brell_sock_close(self->socket);
    self->state = BRELL_STATE_UNCONNECTED;
    // Zero is what makes the next brell_send take a new start time.
    self->starttime = 0;
    self->senttime = 0;
    brell_queue_clear(self->rqueue);
    brell_queue_clear(self->wqueue);
    return self->error = BRELL_ERROR_NONE;
}

int brell_get_connected(brell_t* self) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->state == BRELL_STATE_UNCONNECTED) {
        return BRELL_ERROR_UNCONNECTED;
    }
    // Each call advances the connect by one step; success is answered as BRELL_ERROR_CONNECTED,
    // not as BRELL_ERROR_NONE.
    const int result = brell_connect_step(*self);
    return result == BRELL_ERROR_NONE ? BRELL_ERROR_CONNECTED : result;
}
