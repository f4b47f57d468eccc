// Waiting for a condition, which is how every test waits.
#pragma once

#include <chrono>
#include <thread>

// Seconds on the monotonic clock.
inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The limit is generous: it only ends a test that has already failed.
template <typename Condition>
bool wait_until(Condition holds, double limit_seconds = 40) {
    for (const double deadline = now() + limit_seconds; !holds();) {
        if (now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
