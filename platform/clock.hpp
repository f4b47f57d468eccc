// The millisecond counter and sleep. Both are monotonic: setting the date disturbs neither.
#pragma once

#include "platform/result.hpp"

#include <cstdint>

enum dos_system_value_t { QSV_MS_COUNT = 14 };

// QSV_MS_COUNT wraps after 49.7 days.
dos_result_t DosQuerySysInfo(dos_system_value_t index, std::uint32_t& value);

// Sleeps the whole time, whatever signals arrive; 0 only gives up the time slice.
dos_result_t DosSleep(std::uint32_t milliseconds);
