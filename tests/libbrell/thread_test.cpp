#include "libbrell/thread/thread.hpp"

#include "libbrell/thread/locks.hpp"

#include <array>
#include <atomic>
#include <gtest/gtest.h>

namespace {

struct shared_t {
    brell_rwlock_t lock;
    HEV condition;
    int first = 0; // a writer keeps these two equal
    int second = 0;
    std::atomic<int> torn_reads{0};
};

TEST(rwlock, a_writer_excludes_everybody) {
    const auto work = [](void* argument) {
        auto& shared = *static_cast<shared_t*>(argument);
        for (int round = 0; round < 200; ++round) {
            brell_rwlock_wlock(&shared.lock);
            ++shared.first;
            brell_thread_sleep_us(999);
            ++shared.second;
            brell_rwlock_unlock(&shared.lock);

            brell_rwlock_rlock(&shared.lock);
            const int first = shared.first;
            brell_thread_sleep_us(999);
            shared.torn_reads += first == shared.second ? 0 : 1;
            brell_rwlock_unlock(&shared.lock);
        }
    };
    shared_t shared;
    ASSERT_EQ(brell_rwlock_create(&shared.lock), NO_ERROR);
    std::array<dos_thread_id_t, 4> threads{};
    for (dos_thread_id_t& thread : threads) {
        thread = brell_thread_create(work, &shared);
    }
    for (const dos_thread_id_t thread : threads) {
        EXPECT_EQ(brell_thread_join(thread), NO_ERROR);
    }
    EXPECT_EQ(shared.second, 800);
    EXPECT_EQ(shared.torn_reads, 0);
    EXPECT_EQ(brell_rwlock_destroy(&shared.lock), NO_ERROR);
}

TEST(rwlock, readers_share_it_and_a_signal_waits_for_its_waiter) {
    const auto read_and_signal = [](void* argument) {
        auto& shared = *static_cast<shared_t*>(argument);
        brell_rwlock_rlock(&shared.lock);
        brell_cond_signal(&shared.condition);
        brell_rwlock_unlock(&shared.lock);
    };
    shared_t shared;
    brell_rwlock_create(&shared.lock);
    brell_cond_create(&shared.condition);

    brell_rwlock_rlock(&shared.lock);
    brell_thread_join(brell_thread_create(read_and_signal, &shared));
    EXPECT_EQ(DosWaitEventSem(shared.lock.event, 0), ERROR_TIMEOUT) << "one reader is still there";
    brell_rwlock_unlock(&shared.lock);

    EXPECT_EQ(brell_cond_wait(&shared.condition), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(shared.condition, 0), ERROR_TIMEOUT) << "the wait used the signal up";
    EXPECT_EQ(brell_cond_destroy(&shared.condition), NO_ERROR);
}

} // namespace
