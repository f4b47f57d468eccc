/*
 * Wraps the system's socket calls, translates their errors into the layer's own numbers, and
 * builds connecting, listening, reading and writing on top. keep_error stores a failure for the
 * calling thread, where brell_sock_error finds it and brell_sock_recoverable can judge it. A timed
 * connect starts on a non-blocking socket, waits in brell_sock_connected and then switches to
 * blocking. Hosts go through the resolver, so brell_sock_init must come before any call that takes
 * a host name.
 */
#include "libbrell/socket/socket.hpp"

#include "libbrell/socket/resolver.hpp"
#include "libbrell/text.hpp"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int default_backlog = 10;

// A successful call does not reset this, so it says something only right after a failure.
thread_local int last_error = 0;

int from_system_error(int error) {
    switch (error) {
    case EINTR:
        return BRELL_SOCK_INTERRUPTED;
    case EWOULDBLOCK:
        return BRELL_SOCK_WOULD_BLOCK;
    case EINPROGRESS:
        return BRELL_SOCK_IN_PROGRESS;
    case EALREADY:
        return BRELL_SOCK_ALREADY;
    // Unlisted errors are shifted past the layer's own numbers so that the two cannot collide: an
    // errno of 5 becomes 20005.
    default:
        return BRELL_SOCK_SYSTEM_ERRORS + error;
    }
}

// Takes the result of a call just made, because errno has to be read before another system call
// can overwrite it.
template <typename Result>
Result keep_error(Result result) {
    if (result < 0) {
        last_error = from_system_error(errno);
    }
    return result;
}

template <typename Value>
int set_option(int socket, int level, int option, const Value& value) {
    return brell_sock_setsockopt(socket, level, option, &value, sizeof value);
}

bool get_option(int socket, int option, int& value) {
    socklen_t length = sizeof value;
    return brell_sock_getsockopt(socket, SOL_SOCKET, option, &value, &length) == 0;
}

// A null host is any local address.
std::optional<sockaddr_in> resolve(const char* host, std::uint16_t port) {
    sockaddr_in address{AF_INET, htons(port), {INADDR_ANY}, {}};
    std::array<char, INET6_ADDRSTRLEN> dotted{};
    // The resolver answers dotted text even for a name; inet_aton then replaces the any-address
    // with its binary form.
    if (host &&
        (!brell_resolver_get_address(host, dotted) || inet_aton(dotted.data(), &address.sin_addr) == 0)) {
        return std::nullopt;
    }
    return address;
}

descriptor_t new_tcp_socket() {
    return brell_sock_socket(AF_INET, SOCK_STREAM, 0);
}

} // namespace

bool brell_sock_init() {
    return brell_resolver_init();
}

void brell_sock_shutdown() {
    brell_resolver_shutdown();
}

int brell_sock_error() {
    return last_error;
}

void brell_sock_set_error(int error) {
    last_error = error;
}

// Tells whether trying again makes sense. BRELL_SOCK_ALREADY is missing here but counts in
// brell_sock_in_progress, which in turn leaves out 0 and BRELL_SOCK_INTERRUPTED.
bool brell_sock_recoverable(int error) {
    return error == 0 || error == BRELL_SOCK_INTERRUPTED || error == BRELL_SOCK_TRY_AGAIN ||
           error == BRELL_SOCK_WOULD_BLOCK || error == BRELL_SOCK_IN_PROGRESS;
}

bool brell_sock_in_progress(int error) {
    return error == BRELL_SOCK_TRY_AGAIN || error == BRELL_SOCK_WOULD_BLOCK ||
           error == BRELL_SOCK_IN_PROGRESS || error == BRELL_SOCK_ALREADY;
}

descriptor_t brell_sock_socket(int family, int type, int protocol) {
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs that this process
    // executes.
    return descriptor_t{keep_error(socket(family, type | SOCK_CLOEXEC, protocol))};
}

int brell_sock_connect_addr(int socket, const sockaddr* address, socklen_t length) {
    return keep_error(connect(socket, address, length));
}

std::ptrdiff_t brell_sock_send(int socket, std::span<const std::uint8_t> bytes, int flags) {
    // Without MSG_NOSIGNAL, sending on a connection that the peer has closed could raise SIGPIPE,
    // which ends the process by default.
    return keep_error(
        retry_interrupted([&] { return send(socket, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL); }));
}

std::ptrdiff_t brell_sock_recv(int socket, std::span<std::uint8_t> buffer, int flags) {
    return keep_error(retry_interrupted([&] { return recv(socket, buffer.data(), buffer.size(), flags); }));
}

int brell_sock_getsockopt(int socket, int level, int option, void* value, socklen_t* length) {
    return keep_error(getsockopt(socket, level, option, value, length));
}

int brell_sock_setsockopt(int socket, int level, int option, const void* value, socklen_t length) {
    return keep_error(setsockopt(socket, level, option, value, length));
}

int brell_sock_ioctl(int socket, unsigned long request, void* argument) {
    return keep_error(ioctl(socket, request, argument));
}

int brell_sock_close(descriptor_t& socket) {
    return socket.close();
}

// Asking for the socket type fails for a closed descriptor and for one that is not a socket. That
// failure also replaces the kept error.
bool brell_sock_valid(int socket) {
    int type = 0;
    return get_option(socket, SO_TYPE, type);
}

int brell_sock_set_nonblocking(int socket, int flag) {
    if (!brell_sock_valid(socket) || (flag != 0 && flag != 1)) {
        return -1;
    }
    return brell_sock_ioctl(socket, FIONBIO, &flag);
}

int brell_sock_set_linger(int socket) {
    return set_option(socket, SOL_SOCKET, SO_LINGER, linger{0, 0});
}

int brell_sock_set_nodelay(int socket) {
    return set_option(socket, IPPROTO_TCP, TCP_NODELAY, 1);
}

int brell_sock_set_keepalive(int socket) {
    return set_option(socket, SOL_SOCKET, SO_KEEPALIVE, 1);
}

int brell_sock_set_send_timeout(int socket, int seconds) {
    return set_option(socket, SOL_SOCKET, SO_SNDTIMEO, timeval{seconds, 0});
}

std::ptrdiff_t brell_sock_write(int socket, std::span<const std::uint8_t> bytes) {
    return bytes.empty() ? -1 : brell_sock_send(socket, bytes, 0);
}

bool brell_sock_write_string(int socket, const char* text) {
    return text && brell_sock_write(socket, brell_text_bytes(text)) > 0;
}

std::ptrdiff_t brell_sock_printf(int socket, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    const std::ptrdiff_t written = brell_sock_vprintf(socket, format, arguments);
    va_end(arguments);
    return written;
}

std::ptrdiff_t brell_sock_vprintf(int socket, const char* format, std::va_list arguments) {
    brell_formatted_t formatted;
    if (!brell_text_format(formatted, format, arguments)) {
        return -1;
    }
    // An empty text, including one left by a formatting failure, is answered with -1 by
    // brell_sock_write.
    return brell_sock_write(socket, brell_text_bytes(formatted.text));
}

std::ptrdiff_t brell_sock_write_vector(int socket, std::span<const std::span<const std::uint8_t>> pieces) {
    std::ptrdiff_t total = 0;
    for (const std::span<const std::uint8_t> piece : pieces) {
        // An empty piece is stepped over, since brell_sock_write would report it as a failure.
        const std::ptrdiff_t written = piece.empty() ? 0 : brell_sock_write(socket, piece);
        if (written < 0) {
            // Once something has been sent, the count matters more than the error, as the caller
            // needs it to resume. Pieces of 10 and 20 bytes with a failure on the second answer
            // 10.
            return total == 0 ? -1 : total;
        }
        total += written;
        if (written < std::ssize(piece)) {
            break;
        }
    }
    return total;
}

std::ptrdiff_t brell_sock_read(int socket, std::span<std::uint8_t> buffer) {
    return buffer.empty() ? 0 : brell_sock_recv(socket, buffer, 0);
}

// Reading one byte per call leaves whatever follows the line feed in the socket for the next read.
// After false the buffer may lack its terminator.
bool brell_sock_read_line(int socket, std::span<char> buffer) {
    std::size_t length = 0;
    for (std::uint8_t byte = 0; !buffer.empty() && brell_sock_recv(socket, {&byte, 1}, 0) == 1;) {
        if (byte == '\n' || length == buffer.size() - 1) {
            buffer[length] = '\0';
            return true;
        }
        if (byte != '\r') {
            buffer[length++] = static_cast<char>(byte);
        }
    }
    return false;
}

int brell_sock_connect(descriptor_t& socket, const char* host, std::uint16_t port) {
    if (!host || host[0] == '\0' || port == 0) {
        return -1;
    }
    const std::optional<sockaddr_in> address = resolve(host, port);
    if (!address) {
        brell_sock_close(socket);
        return -1;
    }
    // On a non-blocking socket this usually answers -1 with BRELL_SOCK_IN_PROGRESS, and
    // brell_sock_connected later finds out how the connect ended.
    return brell_sock_connect_addr(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                                   sizeof *address);
}

// A TCP socket becomes ready for writing when its connect ends, whether it worked or not, so
// readiness alone proves nothing. SO_ERROR then supplies the outcome: a pending error is stored as
// the kept error, and none, without a hang-up, means connected. No event within the limit is
// BRELL_SOCK_TIMEOUT.
int brell_sock_connected(int socket, int seconds) {
    const int events = keep_error(descriptor_wait(socket, POLLOUT, seconds < 0 ? -1 : seconds * 1000));
    if (events == 0) {
        return BRELL_SOCK_TIMEOUT;
    }
    if (int pending = 0; events > 0 && get_option(socket, SO_ERROR, pending)) {
        // A connect that failed on the spot leaves no pending error, only a socket that is hung up.
        if (pending == 0 && !(events & POLLHUP)) {
            return BRELL_SOCK_CONNECTED;
        }
        // Reading SO_ERROR also clears it, so the value is saved now. ENOTCONN stands in for a
        // hang-up without an error and is not recoverable, which makes the answer
        // BRELL_SOCK_FAILED.
        last_error = from_system_error(pending == 0 ? ENOTCONN : pending);
    }
    return brell_sock_recoverable(last_error) ? BRELL_SOCK_NOT_YET : BRELL_SOCK_FAILED;
}

descriptor_t brell_sock_connect_nonblocking(const char* host, std::uint16_t port) {
    descriptor_t socket = new_tcp_socket();
    if (socket) {
        brell_sock_set_nonblocking(socket.get(), 1);
        // The result is not checked, because a connect that is merely under way answers -1 as
        // well.
        brell_sock_connect(socket, host, port);
    }
    return socket;
}

descriptor_t brell_sock_connect_timeout(const char* host, std::uint16_t port, int seconds) {
    descriptor_t socket = brell_sock_connect_nonblocking(host, port);
    // Zero becomes -1 because brell_sock_connected would take 0 as a single look without waiting.
    if (!socket || brell_sock_connected(socket.get(), seconds == 0 ? -1 : seconds) != BRELL_SOCK_CONNECTED) {
        return {};
    }
    brell_sock_set_nonblocking(socket.get(), 0);
    return socket;
}

descriptor_t brell_sock_bind(int port, const char* address) {
    // Port 0 is let through, and the system then picks a free port.
    const std::optional<sockaddr_in> local = port < 0 ? std::nullopt : resolve(address, port);
    descriptor_t socket = local ? new_tcp_socket() : descriptor_t{};
    if (!socket) {
        return {};
    }
    // Lets a restarted server bind its port while old connections on it are still in TIME_WAIT. It
    // has to be set before bind.
    set_option(socket.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&*local), sizeof *local) != 0) {
        return {};
    }
    return socket;
}

bool brell_sock_listen(int socket, int backlog) {
    return brell_sock_valid(socket) && listen(socket, backlog > 0 ? backlog : default_backlog) == 0;
}

descriptor_t brell_sock_accept(int socket, std::span<char> peer) {
    if (!brell_sock_valid(socket)) {
        return {};
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    descriptor_t accepted{retry_interrupted(
        [&] { return accept4(socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC); })};
    if (accepted && !peer.empty()) {
        std::snprintf(peer.data(), peer.size(), "%s", inet_ntoa(address.sin_addr));
        brell_sock_set_linger(accepted.get());
        brell_sock_set_keepalive(accepted.get());
    }
    return accepted;
}

char* brell_sock_local_address(std::span<char> buffer) {
    std::array<char, 1024> name{};
    // gethostname need not terminate a name that it cuts, so the last byte of the zeroed array is
    // held back as the terminator.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return nullptr;
    }
    return brell_resolver_get_address(name.data(), buffer);
}
