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

sigset_t interrupt_signals;
sigset_t blocked_signals;

// For this thread and those that it starts. The REXX interpreter replaces handlers, but leaves masks alone.
void block(int signal) {
    sigaddset(&blocked_signals, signal);
    pthread_sigmask(SIG_BLOCK, &blocked_signals, nullptr);
}

// The commands that a script runs get their signals as usual, even if we were started with SIGPIPE ignored.
void unblock_in_child() {
    std::signal(SIGPIPE, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &blocked_signals, nullptr);
}

bool is_ignored(int signal) {
    struct sigaction action {};
    return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

void await_interrupts(void* /*argument*/) {
    for (int received = 0; sigwait(&interrupt_signals, &received) == 0;) {
        interrupt_handler();
    }
}

} // namespace

void process_init() {
    block(SIGPIPE);
    pthread_atfork(nullptr, nullptr, unblock_in_child);

    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(standard, F_GETFD) < 0) {
            open("/dev/null", O_RDWR); // takes the lowest free number, which is this one
        }
    }
}

bool process_catch_interrupt(void (*handler)()) {
    interrupt_handler = handler;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        block(signal);
        if (signal != SIGHUP || !is_ignored(signal)) {
            sigaddset(&interrupt_signals, signal);
        }
    }
    dos_thread_id_t thread = 0;
    return DosCreateThread(thread, await_interrupts, nullptr, CREATE_READY, 0) == NO_ERROR;
}

void process_release_memory() {
    malloc_trim(0);
}
