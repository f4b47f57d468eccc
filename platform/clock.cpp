/*
 * Reads the monotonic clock as a 32-bit count of milliseconds, and sleeps on the same clock.
 */
#include "platform/clock.hpp"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace {

constexpr long ms_per_second = 1000;
constexpr long ns_per_ms = 1'000'000;

} // namespace

dos_result_t DosQuerySysInfo(dos_system_value_t /*index*/, std::uint32_t& value) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The cast keeps the low 32 bits: 4294967295 is followed by 0.
    value = static_cast<std::uint32_t>(now.tv_sec * ms_per_second + now.tv_nsec / ns_per_ms);
    return NO_ERROR;
}

dos_result_t DosSleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return NO_ERROR;
    }
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec left{milliseconds / ms_per_second, milliseconds % ms_per_second * ns_per_ms};
    // An interrupted sleep writes the rest into `left`, so the next round sleeps only that.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
    return NO_ERROR;
}
