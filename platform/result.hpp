// Result codes of the Dos… calls. Operators see the numbers in messages, so they are OS/2's.
#pragma once

using dos_result_t = int;

constexpr dos_result_t NO_ERROR = 0;
constexpr dos_result_t ERROR_PATH_NOT_FOUND = 3;
// Stands for a failure to open either end of a FIFO or to make a pipe, whatever the system's
// reason was.
constexpr dos_result_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr dos_result_t ERROR_ACCESS_DENIED = 5;
// Besides empty handles, this covers a failed poll and a mux-wait that woke without a post.
constexpr dos_result_t ERROR_INVALID_HANDLE = 6;
constexpr dos_result_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr dos_result_t ERROR_BROKEN_PIPE = 109;
constexpr dos_result_t ERROR_INVALID_NAME = 123;
constexpr dos_result_t ERROR_MAX_THRDS_REACHED = 164;
constexpr dos_result_t ERROR_BUSY = 170;
constexpr dos_result_t ERROR_SEM_NOT_FOUND = 187;
// Given to a second creator of a pipe name as well as to a second client.
constexpr dos_result_t ERROR_PIPE_BUSY = 231;
constexpr dos_result_t ERROR_PIPE_NOT_CONNECTED = 233;
constexpr dos_result_t ERROR_DUPLICATE_NAME = 285;
constexpr dos_result_t ERROR_NOT_OWNER = 288;
constexpr dos_result_t ERROR_THREAD_NOT_TERMINATED = 294;
// This and the next say that the semaphore was already in the state asked for, so callers may
// ignore them.
constexpr dos_result_t ERROR_ALREADY_POSTED = 299;
constexpr dos_result_t ERROR_ALREADY_RESET = 300;
constexpr dos_result_t ERROR_INVALID_THREADID = 309;
constexpr dos_result_t ERROR_TIMEOUT = 640;
