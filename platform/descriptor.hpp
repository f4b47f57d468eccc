// File descriptors: their owner, and the calls that have to be repeated after a signal.
#pragma once

#include <cerrno>
#include <poll.h>
#include <span>
#include <string_view>
#include <utility>

class descriptor_t {
public:
    descriptor_t() = default;
    explicit descriptor_t(int number) : number_(number) {}
    descriptor_t(descriptor_t&& other) noexcept : number_(other.release()) {}
    descriptor_t& operator=(descriptor_t&& other) noexcept;
    ~descriptor_t();

    explicit operator bool() const { return number_ >= 0; }
    int get() const { return number_; }
    int release() { return std::exchange(number_, -1); }

    // Answers the result of the system's close, or 0 when nothing was open.
    int close();

private:
    int number_ = -1;
};

template <typename Call>
auto retry_interrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

bool descriptor_write_all(int descriptor, std::string_view bytes);

// As poll(2), but signals neither end the wait nor lengthen it. A negative time-out waits for ever.
int descriptor_wait_any(std::span<pollfd> entries, int timeout_ms);

// The same for one descriptor. Answers the events that came, 0 after the time-out, -1 on an error.
int descriptor_wait(int descriptor, short events, int timeout_ms);
