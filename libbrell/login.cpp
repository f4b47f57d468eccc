#include "libbrell/login.hpp"

#include "libbrell/http/parser.hpp"
#include "libbrell/login_request.hpp"
#include "libbrell/mp3_format.hpp"
#include "libbrell/ogg_format.hpp"
#include "libbrell/send.hpp"
#include "libbrell/socket/socket.hpp"
#include "platform/owned.hpp"

#include <array>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <string_view>

namespace {

constexpr std::size_t longest_response = std::size_t{64} * 1024;

bool spans_lines(const brell_text_t& text) {
    return text && std::strpbrk(text.get(), "\r\n");
}

// Only the HTTP login encodes the password.
bool would_forge_lines(const brell_t& self) {
    return spans_lines(self.mount) || (self.protocol != BRELL_PROTOCOL_HTTP && spans_lines(self.password));
}

void enter_state(brell_t& self, brell_state_t state) {
    self.state = state;
    self.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(self.timeout_seconds);
}

int milliseconds_left(const brell_t& self) {
    const auto left = self.deadline - std::chrono::steady_clock::now();
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Looks at the newest bytes only, and at as many older ones as an empty line among those could begin in.
bool has_empty_line(const brell_queue_t& queue, std::size_t newest) {
    int line_feeds = 0;
    std::size_t seen = 0;
    for (const brell_block_t* block = brell_queue_last(queue); block; block = block->prev) {
        for (std::size_t i = block->used; i-- > 0; ++seen) {
            if (seen >= newest && line_feeds == 0) {
                return false;
            }
            if (block->data[i] != '\r') {
                line_feeds = block->data[i] == '\n' ? line_feeds + 1 : 0;
            }
            if (line_feeds == 2) {
                return true;
            }
        }
    }
    return false;
}

// Empty when memory runs out.
std::string_view take_response(brell_t& self, brell_text_t& buffer) {
    const int length = brell_queue_collect(self.rqueue, buffer);
    brell_queue_clear(self.rqueue);
    return length > 0 ? std::string_view(buffer.get(), length) : std::string_view{};
}

int start_connect(brell_t& self) {
    const auto port = static_cast<std::uint16_t>(self.port + (self.protocol == BRELL_PROTOCOL_ICY ? 1 : 0));
    self.socket = self.nonblocking ? brell_sock_connect_nonblocking(self.host.get(), port)
                                   : brell_sock_connect_timeout(self.host.get(), port, self.timeout_seconds);
    if (!self.socket) {
        return self.error = BRELL_ERROR_NO_CONNECT;
    }
    brell_sock_set_nonblocking(self.socket.get(), 1);
    return BRELL_ERROR_NONE;
}

int finish_connect(brell_t& self) {
    const int connected =
        self.nonblocking ? brell_sock_connected(self.socket.get(), 0) : BRELL_SOCK_CONNECTED;
    if (connected == BRELL_SOCK_CONNECTED) {
        return brell_create_request(self);
    }
    if (connected == BRELL_SOCK_FAILED) {
        return BRELL_ERROR_SOCKET;
    }
    return milliseconds_left(self) > 0 ? BRELL_ERROR_BUSY : BRELL_ERROR_NO_CONNECT;
}

int write_request(brell_t& self) {
    const int result = brell_queue_flush(self);
    return result == BRELL_ERROR_BUSY && milliseconds_left(self) <= 0 ? BRELL_ERROR_SOCKET : result;
}

int await_response(brell_t& self) {
    for (;;) {
        const int result = brell_read_response(self);
        if (result != BRELL_ERROR_BUSY) {
            return result;
        }
        const int left = milliseconds_left(self);
        if (left <= 0) {
            return BRELL_ERROR_SOCKET;
        }
        if (self.nonblocking) {
            return result;
        }
        descriptor_wait(self.socket.get(), POLLIN, left);
    }
}

int open_format(brell_t& self) {
    switch (self.format) {
    case BRELL_FORMAT_OGG:
        return self.error = brell_ogg_open(self);
    case BRELL_FORMAT_MP3:
        return self.error = brell_mp3_open(self);
    default:
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
}

int finish_login(brell_t& self) {
    int result = await_response(self);
    if (result == BRELL_ERROR_NONE) {
        result = brell_parse_response(self);
    }
    return result == BRELL_ERROR_NONE ? open_format(self) : result;
}

// The work of each state before BRELL_STATE_CONNECTED; 0 leads to the next state.
constexpr std::array state_work{start_connect, finish_connect, write_request, finish_login};

} // namespace

int brell_open(brell_t* self) {
    if (!self) {
        return BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->state != BRELL_STATE_UNCONNECTED) {
        return BRELL_ERROR_CONNECTED;
    }
    if (!self->host || !self->password || self->port == 0 || would_forge_lines(*self)) {
        return self->error = BRELL_ERROR_BAD_ARGUMENTS;
    }
    if (self->format == BRELL_FORMAT_OGG && self->protocol != BRELL_PROTOCOL_HTTP) {
        return self->error = BRELL_ERROR_UNSUPPORTED;
    }
    return self->error = brell_connect_step(*self);
}

int brell_connect_step(brell_t& self) {
    while (self.state != BRELL_STATE_CONNECTED) {
        if (const int result = state_work[self.state](self); result != BRELL_ERROR_NONE) {
            if (result != BRELL_ERROR_BUSY && self.state != BRELL_STATE_UNCONNECTED) {
                brell_close(&self);
            }
            return result;
        }
        enter_state(self, static_cast<brell_state_t>(self.state + 1));
    }
    return BRELL_ERROR_NONE;
}

int brell_read_response(brell_t& self) {
    std::array<std::uint8_t, 1024> buffer{};
    const std::ptrdiff_t count = brell_sock_read(self.socket.get(), buffer);
    if (count <= 0) {
        return count < 0 && brell_sock_recoverable(brell_sock_error()) ? BRELL_ERROR_BUSY
                                                                       : BRELL_ERROR_SOCKET;
    }
    if (brell_queue_append(self.rqueue, std::span{buffer}.first(count)) != BRELL_ERROR_NONE) {
        return BRELL_ERROR_NO_MEMORY;
    }
    if (has_empty_line(self.rqueue, count)) {
        return BRELL_ERROR_NONE;
    }
    return self.rqueue.length > longest_response ? BRELL_ERROR_SOCKET : BRELL_ERROR_BUSY;
}

int brell_parse_response(brell_t& self) {
    switch (self.protocol) {
    case BRELL_PROTOCOL_HTTP:
        return brell_parse_http_response(self);
    case BRELL_PROTOCOL_XAUDIOCAST:
    case BRELL_PROTOCOL_ICY:
        return brell_parse_xaudiocast_response(self);
    default:
        return self.error = BRELL_ERROR_UNSUPPORTED;
    }
}

int brell_parse_http_response(brell_t& self) {
    brell_text_t buffer;
    const std::string_view response = take_response(self, buffer);
    const owned<brell_http_parser_t, brell_http_parser_free> parser{brell_http_parser_new()};
    if (response.empty() || !parser || !brell_http_parser_init(*parser, nullptr)) {
        return BRELL_ERROR_NO_MEMORY;
    }
    if (brell_http_parse_response(*parser, response, self.mount.get()) &&
        brell_http_is_success(brell_http_get_var(parser.get(), "__errorcode"))) {
        return BRELL_ERROR_NONE;
    }
    return self.error = BRELL_ERROR_LOGIN;
}

int brell_parse_xaudiocast_response(brell_t& self) {
    brell_text_t buffer;
    const std::string_view response = take_response(self, buffer);
    if (response.empty()) {
        return BRELL_ERROR_NO_MEMORY;
    }
    // Servers say "OK", "OK2" or a whole status line, so the two letters count anywhere.
    return response.find("OK") == std::string_view::npos ? BRELL_ERROR_LOGIN : BRELL_ERROR_NONE;
}
