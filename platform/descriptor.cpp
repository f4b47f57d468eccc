/*
 * Closes owned descriptors without disturbing errno, and repeats writes and polls that a signal
 * interrupts. The waits share one deadline across their retries.
 */
#include "platform/descriptor.hpp"

#include <algorithm>
#include <chrono>
#include <unistd.h>

descriptor_t& descriptor_t::operator=(descriptor_t&& other) noexcept {
    // `previous` closes the old number on return. Moving an object to itself keeps its number, as
    // release runs before the exchange.
    descriptor_t previous{std::exchange(number_, other.release())};
    return *this;
}

descriptor_t::~descriptor_t() {
    // An early return must not lose the error number that made it return.
    const int error = errno;
    close();
    errno = error;
}

int descriptor_t::close() {
    // The number is forgotten before the system call, so even a failed close is not tried twice.
    return number_ < 0 ? 0 : ::close(release());
}

bool descriptor_write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count =
            retry_interrupted([&] { return write(descriptor, bytes.data(), bytes.size()); });
        if (count <= 0) {
            return false;
        }
        // A write may take only a part: after 4 of 10 bytes the loop goes on with 6. On failure
        // the earlier parts stay written.
        bytes.remove_prefix(count);
    }
    return true;
}

int descriptor_wait_any(std::span<pollfd> entries, int timeout_ms) {
    using clock = std::chrono::steady_clock;
    const clock::time_point deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    return retry_interrupted([&] {
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of ending early. A passed
        // deadline is raised to 0, since poll takes a negative time as endless.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
        return poll(entries.data(), entries.size(),
                    timeout_ms < 0 ? -1 : std::max(static_cast<int>(left), 0));
    });
}

int descriptor_wait(int descriptor, short events, int timeout_ms) {
    pollfd entry{descriptor, events, 0};
    const int ready = descriptor_wait_any({&entry, 1}, timeout_ms);
    return ready > 0 ? entry.revents : ready;
}
