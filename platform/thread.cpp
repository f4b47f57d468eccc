/*
 * Runs threads as detached pthreads and keeps a record of each in one table until its function has
 * returned. DosCreateThread enters the record and starts run_thread, which waits until it is not
 * suspended, calls the function, then erases the record and wakes the waiters. Waiting and killing
 * both watch for the record to vanish. One mutex guards the records, and one condition variable
 * serves resuming as well as ending.
 */
#include "platform/thread.hpp"

#include "platform/owned.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <pthread.h>

namespace {

// Address space only: a page counts as memory once it is touched.
constexpr std::size_t smallest_stack = std::size_t{1} << 20;

constexpr int halt_signal = SIGUSR2;
constexpr std::chrono::milliseconds halt_patience{500};

struct thread_t {
    dos_thread_id_t id;
    void (*function)(void*);
    void* argument;
    bool suspended;
    pthread_t handle;
};

struct thread_table_t {
    std::mutex lock;
    std::condition_variable changed;
    std::map<dos_thread_id_t, thread_t> living;
    std::atomic<dos_thread_id_t> last_id{0};
};

thread_local dos_thread_id_t own_id = 0;

void* run_thread(void* record) {
    auto& table = immortal<thread_table_t>();
    const auto& thread = *static_cast<const thread_t*>(record);

    std::unique_lock guard(table.lock);
    table.changed.wait(guard, [&] { return !thread.suspended; });
    own_id = thread.id;
    guard.unlock();

    thread.function(thread.argument);

    guard.lock();
    table.living.erase(own_id);
    table.changed.notify_all();
    return nullptr;
}

} // namespace

dos_result_t DosCreateThread(dos_thread_id_t& thread, void (*function)(void*), void* argument,
                             dos_thread_start_t start, std::size_t stack_size) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const owned<pthread_attr_t, pthread_attr_destroy> attributes_owner{&attributes};
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, std::max(stack_size, smallest_stack));

    auto& table = immortal<thread_table_t>();
    // Held until the return, so the new thread, which takes this lock first, finds its handle
    // stored and the caller's id written before its function runs.
    const std::lock_guard guard(table.lock);
    const dos_thread_id_t id = ++table.last_id;
    // A map does not move its elements, so the address given to the thread holds while other
    // records come and go.
    thread_t& record = table.living[id] = {id, function, argument, start == CREATE_SUSPENDED, {}};
    if (pthread_create(&record.handle, &attributes, run_thread, &record) != 0) {
        table.living.erase(id);
        return ERROR_MAX_THRDS_REACHED;
    }
    thread = id;
    return NO_ERROR;
}

dos_result_t DosResumeThread(dos_thread_id_t thread) {
    auto& table = immortal<thread_table_t>();
    const std::lock_guard guard(table.lock);
    const auto found = table.living.find(thread);
    if (found == table.living.end()) {
        return ERROR_INVALID_THREADID;
    }
    found->second.suspended = false;
    table.changed.notify_all();
    return NO_ERROR;
}

dos_result_t DosWaitThread(dos_thread_id_t thread, dos_thread_wait_t option) {
    auto& table = immortal<thread_table_t>();
    // With last_id at 3, an id of 4 was never given out, while 2 without a record has ended, as
    // ids are not used again.
    if (thread == 0 || thread > table.last_id) {
        return ERROR_INVALID_THREADID;
    }
    std::unique_lock guard(table.lock);
    const auto ended = [&] { return !table.living.contains(thread); };
    if (option == DCWW_WAIT) {
        table.changed.wait(guard, ended);
    }
    return ended() ? NO_ERROR : ERROR_THREAD_NOT_TERMINATED;
}

dos_result_t DosKillThread(dos_thread_id_t thread, void (*halt)(int)) {
    auto& table = immortal<thread_table_t>();
    std::unique_lock guard(table.lock);
    // A record found under the lock proves that the thread has not ended, so its handle may be
    // used. Without a record nothing is sent and the wait succeeds at once.
    if (const auto found = table.living.find(thread); found != table.living.end()) {
        struct sigaction action {};
        action.sa_handler = halt;
        sigaction(halt_signal, &action, nullptr);
        pthread_kill(found->second.handle, halt_signal);
    }
    const auto ended = [&] { return !table.living.contains(thread); };
    return table.changed.wait_for(guard, halt_patience, ended) ? NO_ERROR : ERROR_BUSY;
}

dos_result_t DosGetInfoBlocks(dos_thread_id_t& thread) {
    if (own_id == 0) {
        // Threads made elsewhere draw from the same counter, so their ids never equal one from
        // DosCreateThread.
        own_id = ++immortal<thread_table_t>().last_id;
    }
    thread = own_id;
    return NO_ERROR;
}
