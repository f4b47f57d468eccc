// Threads, named by ids that are never reused. A thread cleans up after itself: waiting is optional.
#pragma once

#include "platform/result.hpp"

#include <cstddef>
#include <cstdint>

using dos_thread_id_t = std::uint32_t; // 0 means none

enum dos_thread_start_t { CREATE_READY, CREATE_SUSPENDED };
enum dos_thread_wait_t { DCWW_WAIT, DCWW_NOWAIT };

// The stack size is a minimum.
dos_result_t DosCreateThread(dos_thread_id_t& thread, void (*function)(void*), void* argument,
                             dos_thread_start_t start, std::size_t stack_size);

dos_result_t DosResumeThread(dos_thread_id_t thread);

// NO_ERROR once the thread has ended; with DCWW_NOWAIT, ERROR_THREAD_NOT_TERMINATED until then.
dos_result_t DosWaitThread(dos_thread_id_t thread, dos_thread_wait_t option);

// A thread cannot be killed here without leaving its locks held, so it is made to end itself: `halt`
// runs on it as a signal handler. ERROR_BUSY when the thread is still there half a second later.
dos_result_t DosKillThread(dos_thread_id_t thread, void (*halt)(int));

// Gives the calling thread's id, also for a thread that was not made here.
dos_result_t DosGetInfoBlocks(dos_thread_id_t& thread);
