#include "platform/descriptor.hpp"

#include <poll.h>
#include <unistd.h>

descriptor_t& descriptor_t::operator=(descriptor_t&& other) noexcept {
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
    return number_ < 0 ? 0 : ::close(release());
}

bool descriptor_write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count =
            retry_interrupted([&] { return write(descriptor, bytes.data(), bytes.size()); });
        if (count <= 0) {
            return false;
        }
        bytes.remove_prefix(count);
    }
    return true;
}

int descriptor_wait(int descriptor, short events, int timeout_ms) {
    pollfd entry{descriptor, events, 0};
    const int ready = retry_interrupted([&] { return poll(&entry, 1, timeout_ms); });
    return ready > 0 ? entry.revents : ready;
}
