/*
 * Adds repeated requests by the owner to a plain std::mutex. The first request takes the lock and
 * records the thread, later ones only count, and the lock is let go when as many releases have
 * followed. An owner of 0 means nobody.
 */
#include "platform/mutex_semaphore.hpp"

#include <atomic>
#include <mutex>

struct dos_mutex_t {
    std::mutex lock;
    // Atomic because threads without the lock read it. A thread stores only its own number or 0,
    // so an outdated value never looks like the reader's own.
    std::atomic<dos_thread_id_t> owner{0};
    std::atomic<unsigned> requests{0};
};

dos_result_t DosCreateMutexSem(HMTX& mutex) {
    mutex.reset(try_new<dos_mutex_t>().release());
    return mutex ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

dos_result_t DosCloseMutexSem(dos_mutex_t* mutex) {
    const std::unique_ptr<dos_mutex_t> closed{mutex};
    return closed ? NO_ERROR : ERROR_INVALID_HANDLE;
}

dos_result_t DosRequestMutexSem(const HMTX& mutex) {
    if (!mutex) {
        return ERROR_INVALID_HANDLE;
    }
    dos_thread_id_t self = 0;
    DosGetInfoBlocks(self);
    if (mutex->owner != self) {
        mutex->lock.lock();
        mutex->owner = self;
    }
    ++mutex->requests;
    return NO_ERROR;
}

dos_result_t DosReleaseMutexSem(const HMTX& mutex) {
    if (!mutex) {
        return ERROR_INVALID_HANDLE;
    }
    dos_thread_id_t self = 0;
    DosGetInfoBlocks(self);
    if (mutex->owner != self) {
        return ERROR_NOT_OWNER;
    }
    if (--mutex->requests == 0) {
        // Cleared before the unlock; afterwards it could wipe out the number of the next owner.
        mutex->owner = 0;
        mutex->lock.unlock();
    }
    return NO_ERROR;
}

dos_result_t DosQueryMutexSem(const HMTX& mutex, dos_thread_id_t& owner, unsigned& requests) {
    if (!mutex) {
        return ERROR_INVALID_HANDLE;
    }
    // Two separate reads, so they may not match while another thread takes or releases the mutex.
    // For the owner itself they are exact.
    owner = mutex->owner;
    requests = mutex->requests;
    return NO_ERROR;
}
