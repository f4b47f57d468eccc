/*
 * Starts threads through a stub that copies what it needs from the creator's stack, and passes
 * joining, sleeping and the thread's own number on to the platform. Creation returns only after
 * the stub has posted `taken`.
 */
#include "libbrell/thread/thread.hpp"

#include "platform/clock.hpp"
#include "platform/event_semaphore.hpp"

namespace {

constexpr std::size_t stack_size = 65536;

// Lives on the creator's stack until `taken` is posted.
struct start_block_t {
    void (*function)(void*);
    void* argument;
    HEV taken;
};

void brell_thread_start_stub(void* start_block) {
    const auto& block = *static_cast<const start_block_t*>(start_block);
    // Both values are copied before the post, since the creator may return right after it and the
    // block is then gone.
    const auto function = block.function;
    void* argument = block.argument;
    DosPostEventSem(block.taken);
    function(argument);
}

} // namespace

dos_thread_id_t brell_thread_self() {
    dos_thread_id_t thread = 0;
    DosGetInfoBlocks(thread);
    return thread;
}

dos_thread_id_t brell_thread_create(void (*function)(void*), void* argument) {
    start_block_t block{function, argument, nullptr};
    dos_thread_id_t thread = 0;
    // The event has to exist before the thread does, because the stub posts it without a check.
    if (DosCreateEventSem(nullptr, block.taken, false) != NO_ERROR ||
        DosCreateThread(thread, brell_thread_start_stub, &block, CREATE_SUSPENDED, stack_size) != NO_ERROR) {
        return 0;
    }
    DosResumeThread(thread);
    DosWaitEventSem(block.taken, SEM_INDEFINITE_WAIT);
    return thread;
}

dos_result_t brell_thread_join(dos_thread_id_t thread) {
    return DosWaitThread(thread, DCWW_WAIT);
}

void brell_thread_sleep_us(std::uint32_t microseconds) {
    // 1999 becomes 1 ms; anything below 1000 becomes 0, which merely yields the processor.
    DosSleep(microseconds / 1000);
}
