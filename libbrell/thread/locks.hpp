// Mutexes, read-write locks and conditions. Each call answers the platform's result; for a null mutex or
// lock it does nothing and answers 0. Whatever is not destroyed goes with the record that holds it.
#pragma once

#include "platform/event_semaphore.hpp"
#include "platform/mutex_semaphore.hpp"
#include "platform/result.hpp"

#include <cstdint>

dos_result_t brell_mutex_create(HMTX* mutex);
dos_result_t brell_mutex_lock(const HMTX* mutex);
dos_result_t brell_mutex_unlock(const HMTX* mutex);
dos_result_t brell_mutex_destroy(HMTX* mutex);

// Writers get no preference: a steady flow of readers can keep one waiting.
struct brell_rwlock_t {
    HEV event;  // posted while there is no reader
    HMTX mutex; // held by the writer throughout, and by a reader while it changes `readers`
    std::uint32_t readers = 0;
};

dos_result_t brell_rwlock_create(brell_rwlock_t* lock);
dos_result_t brell_rwlock_rlock(brell_rwlock_t* lock);
dos_result_t brell_rwlock_wlock(brell_rwlock_t* lock);
dos_result_t brell_rwlock_unlock(brell_rwlock_t* lock);
dos_result_t brell_rwlock_destroy(brell_rwlock_t* lock);

// A signal wakes every waiter; without one it stays until the next wait.
dos_result_t brell_cond_create(HEV* condition);
dos_result_t brell_cond_signal(const HEV* condition);
dos_result_t brell_cond_wait(const HEV* condition);
dos_result_t brell_cond_destroy(HEV* condition);
