/*
 * Implements event semaphores in two forms behind the same calls, and a wait on several at once.
 * `write_end` decides the form: while it is empty, the state is `posted` and `posts` under `lock`,
 * and `changed` wakes the waiters; once it is set, bytes in a pipe mean posted and the memory
 * fields no longer count. A name makes a semaphore a FIFO from the start, and joining a mux-wait
 * turns a private one into a pipe for good. That switch takes no lock, so it has to come before
 * other threads use the semaphore.
 */
#include "platform/event_semaphore.hpp"

#include "platform/descriptor.hpp"
#include "platform/shared_name.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

// A semaphore that is shared or in a mux-wait is a pipe, which holds a byte while it is posted.
// Any other lives in memory alone, so that thousands of them cost no descriptor.
struct dos_event_t {
    // Set only for the creator of a named semaphore. As the first field it is destroyed last, so
    // the name is let go after both ends are closed.
    descriptor_t name_lock;
    // Empty in a semaphore opened by name, which has only the end for posting.
    descriptor_t read_end;
    descriptor_t write_end;

    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    std::uint64_t posts = 0; // lets a waiter see a post that was reset before it woke
};

struct dos_muxwait_t {
    // Holds bare descriptor numbers in the order of the semaphores given, so a position here is
    // the index reported. Nothing here keeps those descriptors open.
    std::vector<pollfd> events;
};

namespace {

descriptor_t open_fifo(const shared_name_t& paths, int access) {
    return descriptor_t{open(paths.object.c_str(), access | O_NONBLOCK | O_CLOEXEC)};
}

dos_result_t create_fifo(const char* name, dos_event_t& event) {
    shared_name_t paths;
    if (const dos_result_t result = shared_name_claim(name, paths, event.name_lock); result != NO_ERROR) {
        return result;
    }
    if (mkfifo(paths.object.c_str(), shared_name_mode) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    // The reading end comes first: a non-blocking open for writing fails while a FIFO has no
    // reader. Holding a writing end as well means that the pipe shows no end of file when other
    // posters leave.
    event.read_end = open_fifo(paths, O_RDONLY);
    event.write_end = open_fifo(paths, O_WRONLY);
    return event.read_end && event.write_end ? NO_ERROR : ERROR_TOO_MANY_OPEN_FILES;
}

dos_result_t post_to_pipe(const dos_event_t& event) {
    int waiting = 0;
    // Linux counts the unread bytes on the writing end too. Without this check repeated posts
    // would pile up bytes, and the caller would not learn that the semaphore was posted already.
    if (ioctl(event.write_end.get(), FIONREAD, &waiting) == 0 && waiting > 0) {
        return ERROR_ALREADY_POSTED;
    }
    return descriptor_write_all(event.write_end.get(), "!") ? NO_ERROR : ERROR_BROKEN_PIPE;
}

dos_result_t move_to_pipe(dos_event_t& event) {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    event.read_end = descriptor_t{ends[0]};
    event.write_end = descriptor_t{ends[1]};
    // Carries the state over: a semaphore posted in memory gets its byte now, so the first
    // mux-wait returns at once.
    return event.posted ? post_to_pipe(event) : NO_ERROR;
}

dos_result_t result_of_poll(int answer) {
    if (answer < 0) {
        return ERROR_INVALID_HANDLE;
    }
    return answer == 0 ? ERROR_TIMEOUT : NO_ERROR;
}

} // namespace

dos_result_t DosCreateEventSem(const char* name, HEV& event, bool posted) {
    // Everything is built in a local handle, so an early return closes what was opened so far and
    // leaves the caller's handle as it was.
    HEV created{try_new<dos_event_t>().release()};
    if (!created) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (const dos_result_t result = name ? create_fifo(name, *created) : NO_ERROR; result != NO_ERROR) {
        return result;
    }
    event = std::move(created);
    return posted ? DosPostEventSem(event) : NO_ERROR;
}

dos_result_t DosOpenEventSem(const char* name, HEV& event) {
    shared_name_t paths;
    if (const dos_result_t result = shared_name_locate(name, paths); result != NO_ERROR) {
        return result;
    }
    // A FIFO that nobody reads cannot be opened this way, which is how a dead creator shows.
    descriptor_t fifo = open_fifo(paths, O_WRONLY);
    if (!fifo) {
        return ERROR_SEM_NOT_FOUND;
    }
    event.reset(try_new<dos_event_t>().release());
    if (!event) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    event->write_end = std::move(fifo);
    return NO_ERROR;
}

dos_result_t DosCloseEventSem(dos_event_t* event) {
    // Held by a plain unique_ptr, because an HEV would call this function again from its
    // destructor.
    const std::unique_ptr<dos_event_t> closed{event};
    return closed ? NO_ERROR : ERROR_INVALID_HANDLE;
}

dos_result_t DosPostEventSem(const HEV& event) {
    if (!event) {
        return ERROR_INVALID_HANDLE;
    }
    // The woken thread may close the semaphore at once, and with it the handle that we were given.
    dos_event_t& state = *event;
    if (state.write_end) {
        return post_to_pipe(state);
    }
    const std::lock_guard guard(state.lock);
    if (std::exchange(state.posted, true)) {
        return ERROR_ALREADY_POSTED;
    }
    ++state.posts;
    // Notifying under the lock keeps a woken thread from returning, and perhaps closing the
    // semaphore, before notify_all is done.
    state.changed.notify_all();
    return NO_ERROR;
}

dos_result_t DosResetEventSem(const HEV& event) {
    if (!event) {
        return ERROR_INVALID_HANDLE;
    }
    if (event->write_end) {
        std::array<char, 256> posts{}; // processes that post at the same moment leave a byte each
        // One read takes up to 256 posts together. An empty pipe fails at once instead of
        // blocking, which shows that nothing was posted.
        return read(event->read_end.get(), posts.data(), posts.size()) > 0 ? NO_ERROR : ERROR_ALREADY_RESET;
    }
    const std::lock_guard guard(event->lock);
    return std::exchange(event->posted, false) ? NO_ERROR : ERROR_ALREADY_RESET;
}

dos_result_t DosWaitEventSem(const HEV& event, int timeout_ms) {
    if (!event) {
        return ERROR_INVALID_HANDLE;
    }
    if (event->write_end) {
        // Polling leaves the byte in the pipe, so the semaphore stays posted for other waiters
        // until a reset reads it.
        return result_of_poll(descriptor_wait(event->read_end.get(), POLLIN, timeout_ms));
    }
    std::unique_lock guard(event->lock);
    // The count is taken under the lock as the wait begins. If it is 4, a post makes it 5, and
    // even when a reset clears `posted` before this thread runs, 5 differs from 4 and the wait
    // ends.
    const auto woken = [&, posts = event->posts] { return event->posted || event->posts != posts; };
    // Needs its own branch: as a duration, -1 ms would time out at once. A time-out of 0 just
    // tests the state.
    if (timeout_ms == SEM_INDEFINITE_WAIT) {
        event->changed.wait(guard, woken);
        return NO_ERROR;
    }
    return event->changed.wait_for(guard, std::chrono::milliseconds(timeout_ms), woken) ? NO_ERROR
                                                                                        : ERROR_TIMEOUT;
}

dos_result_t DosCreateMuxWaitSem(HMUX& muxwait, std::span<const HEV> events) {
    HMUX created{try_new<dos_muxwait_t>().release()};
    if (!created) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    for (const HEV& event : events) {
        if (!event) {
            return ERROR_INVALID_HANDLE;
        }
        // Semaphores that already have a pipe are used as they are. Those converted before a later
        // failure stay pipes and go on working in that form.
        if (const dos_result_t result = event->write_end ? NO_ERROR : move_to_pipe(*event);
            result != NO_ERROR) {
            return result;
        }
        created->events.push_back({event->read_end.get(), POLLIN, 0});
    }
    muxwait = std::move(created);
    return NO_ERROR;
}

dos_result_t DosCloseMuxWaitSem(dos_muxwait_t* muxwait) {
    const std::unique_ptr<dos_muxwait_t> closed{muxwait};
    return closed ? NO_ERROR : ERROR_INVALID_HANDLE;
}

dos_result_t DosWaitMuxWaitSem(const HMUX& muxwait, int timeout_ms, std::size_t& index) {
    std::vector<pollfd>& events = muxwait->events;
    const int ready = descriptor_wait_any(events, timeout_ms);
    if (ready <= 0) {
        return result_of_poll(ready);
    }
    // The lowest index wins: with 1 and 3 posted, the answer is 1. The byte is not consumed, so
    // without a reset the next wait gives 1 again.
    const auto posted = std::find_if(events.begin(), events.end(),
                                     [](const pollfd& event) { return event.revents & POLLIN; });
    index = posted - events.begin();
    // Poll also reports conditions that nobody asked for, such as an invalid descriptor. If no
    // entry has POLLIN, the index equals the number of semaphores and must not be used.
    return posted == events.end() ? ERROR_INVALID_HANDLE : NO_ERROR;
}
