// Interrupts the main thread with a signal twenty times a second, as a caller's own timer might.
#pragma once

#include <csignal>
#include <sys/time.h>

class interval_timer_t {
public:
    interval_timer_t() {
        std::signal(SIGALRM, [](int) {});
        set({0, 50'000});
    }
    interval_timer_t(const interval_timer_t&) = delete;
    ~interval_timer_t() { set({}); }

private:
    static void set(timeval interval) {
        const itimerval timer{interval, interval};
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
};
