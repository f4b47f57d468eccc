// Mutex semaphores: private to the process, and their owner may request them again.
#pragma once

#include "platform/owned.hpp"
#include "platform/result.hpp"
#include "platform/thread.hpp"

struct dos_mutex_t;

dos_result_t DosCloseMutexSem(dos_mutex_t* mutex);
using HMTX = owned<dos_mutex_t, DosCloseMutexSem>;

dos_result_t DosCreateMutexSem(HMTX& mutex);

// Waits without a time limit.
dos_result_t DosRequestMutexSem(const HMTX& mutex);
dos_result_t DosReleaseMutexSem(const HMTX& mutex);

// Gives 0 and 0 while nobody owns the mutex.
dos_result_t DosQueryMutexSem(const HMTX& mutex, dos_thread_id_t& owner, unsigned& requests);
