// TCP over IPv4. A failed call answers -1 or no socket, and leaves its error number, kept for each thread,
// for brell_sock_error. A socket belongs to the descriptor_t that its creator answered.
#pragma once

#include "platform/descriptor.hpp"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/socket.h>

// The layer's own error numbers. Any other failure is BRELL_SOCK_SYSTEM_ERRORS plus the system's number.
enum : int {
    BRELL_SOCK_INTERRUPTED = 16,
    BRELL_SOCK_TRY_AGAIN = 18,
    BRELL_SOCK_WOULD_BLOCK = 10035,
    BRELL_SOCK_IN_PROGRESS = 10036,
    BRELL_SOCK_ALREADY = 10037,
    BRELL_SOCK_SYSTEM_ERRORS = 20000,
};

// The answers of brell_sock_connected.
enum : int {
    BRELL_SOCK_CONNECTED = 1,
    BRELL_SOCK_NOT_YET = 0,
    BRELL_SOCK_FAILED = -1,
    BRELL_SOCK_TIMEOUT = -2,
};

bool brell_sock_init(); // false when memory runs out
void brell_sock_shutdown();

int brell_sock_error();
void brell_sock_set_error(int error);
bool brell_sock_recoverable(int error);
bool brell_sock_in_progress(int error);

// The system's calls, with the error number kept.
descriptor_t brell_sock_socket(int family, int type, int protocol);
int brell_sock_connect_addr(int socket, const sockaddr* address, socklen_t length);
std::ptrdiff_t brell_sock_send(int socket, std::span<const std::uint8_t> bytes, int flags);
std::ptrdiff_t brell_sock_recv(int socket, std::span<std::uint8_t> buffer, int flags);
int brell_sock_getsockopt(int socket, int level, int option, void* value, socklen_t* length);
int brell_sock_setsockopt(int socket, int level, int option, const void* value, socklen_t length);
int brell_sock_ioctl(int socket, unsigned long request, void* argument);
int brell_sock_close(descriptor_t& socket);

bool brell_sock_valid(int socket);
int brell_sock_set_nonblocking(int socket, int flag); // the flag is 0 or 1
int brell_sock_set_linger(int socket);                // off: a close returns at once
int brell_sock_set_nodelay(int socket);
int brell_sock_set_keepalive(int socket);
int brell_sock_set_send_timeout(int socket, int seconds);

// Each writes once, so it may take fewer bytes than it was given. Nothing to write is a failure.
std::ptrdiff_t brell_sock_write(int socket, std::span<const std::uint8_t> bytes);
bool brell_sock_write_string(int socket, const char* text);
[[gnu::format(printf, 2, 3)]] std::ptrdiff_t brell_sock_printf(int socket, const char* format, ...);
std::ptrdiff_t brell_sock_vprintf(int socket, const char* format, std::va_list arguments);

// Stops at the first piece that is not taken whole, and answers the bytes written until then.
std::ptrdiff_t brell_sock_write_vector(int socket, std::span<const std::span<const std::uint8_t>> pieces);

// 0 when the peer has closed.
std::ptrdiff_t brell_sock_read(int socket, std::span<std::uint8_t> buffer);

// A terminated line without CR and LF, cut to fit; false when the peer closes before it ends.
bool brell_sock_read_line(int socket, std::span<char> buffer);

// Closes the socket when the host does not resolve.
int brell_sock_connect(descriptor_t& socket, const char* host, std::uint16_t port);

// Waits for a connect that is under way: 0 seconds only look, a negative number waits without limit.
int brell_sock_connected(int socket, int seconds);

// A non-blocking socket whose connect has been started.
descriptor_t brell_sock_connect_nonblocking(const char* host, std::uint16_t port);

// A connected, blocking socket. 0 seconds leave the limit to the system.
descriptor_t brell_sock_connect_timeout(const char* host, std::uint16_t port, int seconds);

// A null address means every local one.
descriptor_t brell_sock_bind(int port, const char* address);
bool brell_sock_listen(int socket, int backlog);

// With room for the peer's dotted address, the new socket also gets keep-alive and no lingering.
descriptor_t brell_sock_accept(int socket, std::span<char> peer);

// The dotted address of this host's name, or null.
char* brell_sock_local_address(std::span<char> buffer);
