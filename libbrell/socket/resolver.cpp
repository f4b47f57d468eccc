/*
 * Turns host names into dotted IPv4 addresses and back through the system's look-up calls, which
 * are skipped when the text needs no look-up. A look-up holds one process-wide lock from before
 * the system call until its answer has been copied into the caller's buffer. brell_resolver_init
 * has to create that lock first.
 */
#include "libbrell/socket/resolver.hpp"

#include "libbrell/thread/locks.hpp"
#include "platform/owned.hpp"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netdb.h>

namespace {

// The look-up calls answer in storage that all threads share.
struct resolver_t {
    HMTX mutex;
};

// The guard unlocks when it goes out of scope, so a caller must keep it in a named variable until
// the shared answer has been copied.
owned<const HMTX, brell_mutex_unlock> lock_resolver() {
    const HMTX* mutex = &immortal<resolver_t>().mutex;
    brell_mutex_lock(mutex);
    return owned<const HMTX, brell_mutex_unlock>{mutex};
}

char* copy_text(const char* text, std::span<char> buffer) {
    std::snprintf(buffer.data(), buffer.size(), "%s", text);
    return buffer.empty() ? nullptr : buffer.data();
}

} // namespace

bool brell_resolver_init() {
    // An existing mutex is kept, so a repeated call succeeds without creating a second one.
    HMTX& mutex = immortal<resolver_t>().mutex;
    return mutex || brell_mutex_create(&mutex) == NO_ERROR;
}

void brell_resolver_shutdown() {
    brell_mutex_destroy(&immortal<resolver_t>().mutex);
}

bool brell_resolver_is_address(const char* text) {
    in_addr address{};
    return inet_aton(text, &address) != 0;
}

char* brell_resolver_get_address(const char* host, std::span<char> buffer) {
    if (brell_resolver_is_address(host)) {
        return copy_text(host, buffer);
    }
    const auto guard = lock_resolver();
    const hostent* entry = gethostbyname(host);
    if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) {
        return nullptr;
    }
    in_addr address{};
    // The entry holds raw address bytes in network order, which is the order in_addr wants.
    std::memcpy(&address, entry->h_addr_list[0], sizeof address);
    return copy_text(inet_ntoa(address), buffer);
}

char* brell_resolver_get_name(const char* address, std::span<char> buffer) {
    in_addr parsed{};
    // A text that does not parse as an address is taken to be a name already.
    if (inet_aton(address, &parsed) == 0) {
        return copy_text(address, buffer);
    }
    const auto guard = lock_resolver();
    const hostent* entry = gethostbyaddr(&parsed, sizeof parsed, AF_INET);
    return entry ? copy_text(entry->h_name, buffer) : nullptr;
}
