// Threads. Joining is optional.
#pragma once

#include "platform/result.hpp"
#include "platform/thread.hpp"

#include <cstdint>

dos_thread_id_t brell_thread_self();

// 0 when the thread cannot be created.
dos_thread_id_t brell_thread_create(void (*function)(void*), void* argument);

dos_result_t brell_thread_join(dos_thread_id_t thread);

// Rounds down to whole milliseconds.
void brell_thread_sleep_us(std::uint32_t microseconds);
