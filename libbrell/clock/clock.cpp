/*
 * Widens the platform's 32-bit millisecond counter to 64 bits by carrying the last value over in a
 * static, and wraps the platform's sleep.
 */
#include "libbrell/clock/clock.hpp"

#include "platform/clock.hpp"

std::uint64_t brell_time_widen(std::uint64_t previous, std::uint32_t reading) {
    constexpr std::uint32_t top_bit = 1U << 31;
    // A top bit that falls from 1 to 0 marks a wrap: 0xFFFFFFFF followed by 5 gives 0x100000005.
    const bool wrapped = (previous & top_bit) && !(reading & top_bit);
    const std::uint64_t wraps = (previous >> 32) + (wrapped ? 1 : 0);
    return wraps << 32 | reading;
}

std::uint64_t brell_time_ms() {
    static std::uint64_t now = 0;
    std::uint32_t reading = 0;
    DosQuerySysInfo(QSV_MS_COUNT, reading);
    return now = brell_time_widen(now, reading);
}

dos_result_t brell_sleep_ms(std::uint32_t milliseconds) {
    return DosSleep(milliseconds);
}
