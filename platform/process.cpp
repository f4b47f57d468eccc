#include "platform/process.hpp"

#include "platform/thread.hpp"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

namespace {

void (*interrupt_handler)() = nullptr;

sigset_t interrupt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

void mask_interrupts(int how) {
    const sigset_t signals = interrupt_signals();
    pthread_sigmask(how, &signals, nullptr);
}

void await_interrupts(void* /*argument*/) {
    const sigset_t signals = interrupt_signals();
    for (int received = 0; sigwait(&signals, &received) == 0;) {
        interrupt_handler();
    }
}

} // namespace

void process_init() {
    // A handler that does nothing, unlike SIG_IGN, is not passed on to the commands that a script runs.
    std::signal(SIGPIPE, [](int) {});

    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) < 0) {
            open("/dev/null", O_RDWR); // takes the lowest free number, which is this one
        }
    }
}

bool process_catch_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    mask_interrupts(SIG_BLOCK);
    pthread_atfork(nullptr, nullptr, [] { mask_interrupts(SIG_UNBLOCK); });
    dos_thread_id_t thread = 0;
    return DosCreateThread(thread, await_interrupts, nullptr, CREATE_READY, 0) == NO_ERROR;
}

void process_release_memory() {
    malloc_trim(0);
}
