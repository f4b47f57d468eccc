// The clock that paces the sending.
#pragma once

#include "platform/result.hpp"

#include <cstdint>

// Milliseconds of the system's counter, widened to 64 bits. For one thread at a time, which must read it
// at least every 24 days to see the counter wrap.
std::uint64_t brell_time_ms();

// The clock's value for a reading of the counter that follows the value `previous`.
std::uint64_t brell_time_widen(std::uint64_t previous, std::uint32_t reading);

dos_result_t brell_sleep_ms(std::uint32_t milliseconds);
