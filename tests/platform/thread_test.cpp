#include "platform/thread.hpp"

#include "platform/clock.hpp"
#include "platform/mutex_semaphore.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::atomic<bool> halted{false};

TEST(thread, a_kill_succeeds_only_when_the_thread_follows_it) {
    const auto spin = [](void*) {
        while (!halted) {
            DosSleep(1);
        }
    };
    dos_thread_id_t thread = 0;
    ASSERT_EQ(DosCreateThread(thread, spin, nullptr, CREATE_READY, 8192), NO_ERROR);
    EXPECT_EQ(DosKillThread(thread, [](int) {}), ERROR_BUSY);
    EXPECT_EQ(DosWaitThread(thread, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    EXPECT_EQ(DosKillThread(thread, [](int) { halted = true; }), NO_ERROR);
    EXPECT_EQ(DosWaitThread(thread, DCWW_NOWAIT), NO_ERROR);
    EXPECT_EQ(DosWaitThread(thread + 100, DCWW_WAIT), ERROR_INVALID_THREADID);
}

TEST(mutex_semaphore, counts_its_owners_requests_and_refuses_a_strangers_release) {
    HMTX mutex;
    ASSERT_EQ(DosCreateMutexSem(mutex), NO_ERROR);
    DosRequestMutexSem(mutex);
    DosRequestMutexSem(mutex);
    std::thread([&] { EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER); }).join();
    EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mutex), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(mutex), ERROR_NOT_OWNER);
}

} // namespace
