/*
 * Builds mutexes, read-write locks and conditions out of mutex and event semaphores. In the
 * read-write lock a reader leaves only a count behind, while a writer keeps the mutex itself from
 * wlock to unlock; the event tells writers when the count is back at 0. One unlock serves both
 * kinds and tells them apart by the mutex's owner, so a writer has to unlock on its own thread. A
 * condition is a bare event semaphore that its waiter resets.
 */
#include "libbrell/thread/locks.hpp"

#include "libbrell/thread/thread.hpp"

dos_result_t brell_mutex_create(HMTX* mutex) {
    return mutex ? DosCreateMutexSem(*mutex) : NO_ERROR;
}

dos_result_t brell_mutex_lock(const HMTX* mutex) {
    return mutex ? DosRequestMutexSem(*mutex) : NO_ERROR;
}

dos_result_t brell_mutex_unlock(const HMTX* mutex) {
    return mutex ? DosReleaseMutexSem(*mutex) : NO_ERROR;
}

dos_result_t brell_mutex_destroy(HMTX* mutex) {
    // The handle gives up its pointer first, so that its own destructor does not close the
    // semaphore again.
    return mutex ? DosCloseMutexSem(mutex->release()) : NO_ERROR;
}

dos_result_t brell_rwlock_create(brell_rwlock_t* lock) {
    if (!lock) {
        return NO_ERROR;
    }
    lock->readers = 0;
    // Created posted, because there is no reader yet and the first writer must not wait.
    const dos_result_t result = DosCreateEventSem(nullptr, lock->event, true);
    return result == NO_ERROR ? DosCreateMutexSem(lock->mutex) : result;
}

dos_result_t brell_rwlock_rlock(brell_rwlock_t* lock) {
    if (!lock) {
        return NO_ERROR;
    }
    DosRequestMutexSem(lock->mutex);
    // Only the step from 0 to 1 resets the event; a second reader just counts to 2. Count and
    // event change together under the mutex, and a writer that holds it keeps new readers waiting
    // one line above.
    if (lock->readers++ == 0) {
        DosResetEventSem(lock->event);
    }
    return DosReleaseMutexSem(lock->mutex);
}

dos_result_t brell_rwlock_wlock(brell_rwlock_t* lock) {
    if (!lock) {
        return NO_ERROR;
    }
    for (;;) {
        // The wait is done without the mutex, or the last reader could never get in to post. The
        // count is therefore checked again under the mutex, and success returns with the mutex
        // still held: that is the write lock.
        DosWaitEventSem(lock->event, SEM_INDEFINITE_WAIT);
        const dos_result_t result = DosRequestMutexSem(lock->mutex);
        if (result != NO_ERROR || lock->readers == 0) {
            return result;
        }
        DosReleaseMutexSem(lock->mutex); // a reader came in between
    }
}

dos_result_t brell_rwlock_unlock(brell_rwlock_t* lock) {
    if (!lock) {
        return NO_ERROR;
    }
    dos_thread_id_t owner = 0;
    unsigned requests = 0;
    DosQueryMutexSem(lock->mutex, owner, requests);
    // A reader does not keep the mutex after rlock, so finding this thread as the owner marks the
    // write lock.
    const bool is_writer = requests > 0 && owner == brell_thread_self();
    if (!is_writer) {
        DosRequestMutexSem(lock->mutex);
        if (lock->readers > 0 && --lock->readers == 0) {
            DosPostEventSem(lock->event);
        }
    }
    return DosReleaseMutexSem(lock->mutex);
}

dos_result_t brell_rwlock_destroy(brell_rwlock_t* lock) {
    if (!lock) {
        return NO_ERROR;
    }
    lock->event.reset();
    return brell_mutex_destroy(&lock->mutex);
}

dos_result_t brell_cond_create(HEV* condition) {
    return DosCreateEventSem(nullptr, *condition, false);
}

dos_result_t brell_cond_signal(const HEV* condition) {
    return DosPostEventSem(*condition);
}

dos_result_t brell_cond_wait(const HEV* condition) {
    const dos_result_t result = DosWaitEventSem(*condition, SEM_INDEFINITE_WAIT);
    // The event would stay posted and let the next wait through at once. Threads already waiting
    // still leave after this reset, because they compare the count of posts.
    DosResetEventSem(*condition);
    return result;
}

dos_result_t brell_cond_destroy(HEV* condition) {
    return DosCloseEventSem(condition->release());
}
