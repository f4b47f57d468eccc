/*
 * Carries requests to the main thread in two atomic flags, which it polls. A shutdown request is
 * not taken back here, while a skip stays pending until it is cleared.
 */
#include "client/core/requests.hpp"

#include <atomic>

namespace {

std::atomic<bool> shutdown_requested{false};
std::atomic<bool> skip_requested{false};

} // namespace

void drov_setup_request_shutdown() {
    shutdown_requested = true;
}

bool drov_setup_is_shutdown_requested() {
    return shutdown_requested;
}

void drov_setup_shutdown_if_requested() {
    if (shutdown_requested) {
        drov_setup_shutdown();
    }
}

void drov_stream_skip() {
    skip_requested = true;
}

bool drov_stream_is_skip_requested() {
    return skip_requested;
}

void drov_stream_clear_skip() {
    skip_requested = false;
}
