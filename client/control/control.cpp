#include "client/control/control.hpp"

#include "client/control/commands.hpp"
#include "client/control/cue.hpp"
#include "client/core/file_names.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "client/playlist/playlist.hpp"
#include "client/settings/command_line.hpp"
#include "platform/event_semaphore.hpp"
#include "platform/named_pipe.hpp"
#include "platform/owned.hpp"
#include "platform/process.hpp"
#include "platform/thread.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

constexpr std::size_t longest_id = 31;
constexpr std::size_t longest_file_name = 259;
constexpr std::size_t thread_stack_size = 8192;

constexpr int idle_wait_ms = 200;
constexpr int pending_wait_ms = 10;

constexpr std::string_view record_end = "\n\n";

struct switches_t {
    std::string id;
    std::string logfile;
    std::string cuefile;
};

struct drov_control_t {
    // Unchanged once the control thread runs.
    std::array<HEV, DROV_CONTROL_CUE + 1> sem;
    HMUX muxwait;
    HPIPE pipe;

    std::mutex cue_lock; // guards the next three
    std::array<char, DROV_LONGEST_CUE_TEXT + record_end.size()> cue_text;
    std::size_t cue_length = 0;
    bool cue_is_new = false; // the present client has not been given it

    std::atomic<bool> has_client{false};

    // The control thread's own: what the client has yet to get of the text that was taken for it.
    std::string cue_pending;
};

// Kept until the process ends. Null if there was no memory for it.
drov_control_t* control = nullptr;

// Does not return for a client command. Values may be anything, and so are never taken for switches.
switches_t parse_switches(drov_arguments_t arguments) {
    switches_t switches;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i][0] != '/') {
            i += drov_setup_takes_value(arguments[i]) ? 1 : 0;
            continue;
        }
        const std::string_view word = arguments[i] + 1;
        const auto is = [&](std::string_view name) { return drov_util_equal_ignoring_case(word, name); };
        const auto take_value = [&](std::string& setting, std::size_t longest) {
            if (++i < arguments.size()) {
                setting = std::string_view(arguments[i]).substr(0, longest);
            }
        };
        const auto* command = std::find_if(drov_control_names.begin(), drov_control_names.end(), is);

        if (is("ID")) {
            take_value(switches.id, longest_id);
        } else if (is("LF")) {
            take_value(switches.logfile, longest_file_name);
        } else if (is("CF")) {
            take_value(switches.cuefile, longest_file_name);
        } else if (is("CUE") || is("NOW")) {
            std::exit(drov_control_pipe_client(switches.id, is("NOW")) ? 0 : 1);
        } else if (command != drov_control_names.end()) {
            const auto number = static_cast<drov_command_t>(command - drov_control_names.begin());
            std::exit(drov_control_send_command(switches.id, number) ? 0 : 1);
        } else {
            drov_log("Unknown option: %s", arguments[i]);
        }
    }
    return switches;
}

bool drov_control_create(drov_control_t& block, const std::string& id) {
    for (const drov_command_t command : {DROV_CONTROL_SKIP, DROV_CONTROL_ROTATE, DROV_CONTROL_SHUTDOWN}) {
        const std::string name = drov_control_semaphore_name(id, command);
        if (DosCreateEventSem(name.c_str(), block.sem[command], false) != NO_ERROR) {
            return false;
        }
    }
    return DosCreateEventSem(nullptr, block.sem[DROV_CONTROL_CUE], false) == NO_ERROR &&
           DosCreateMuxWaitSem(block.muxwait, block.sem) == NO_ERROR &&
           DosCreateNPipe(drov_control_pipe_name(id).c_str(), block.pipe) == NO_ERROR;
}

// A text that is being sent is never mixed with a newer one.
void take_cue(drov_control_t& block, bool for_new_client) {
    const std::lock_guard guard(block.cue_lock);
    if (block.cue_pending.empty() && (std::exchange(block.cue_is_new, false) || for_new_client)) {
        block.cue_pending.assign(block.cue_text.data(), block.cue_length);
    }
}

bool write_cue(drov_control_t& block) {
    take_cue(block, false);
    if (block.cue_pending.empty()) {
        return true;
    }
    std::size_t written = 0;
    const dos_result_t result = DosWrite(block.pipe, block.cue_pending, written);
    if (result != NO_ERROR || written == 0) {
        drov_log_debug("Cannot write to pipe (%zu bytes written, rc=%d)", written, result);
        return false;
    }
    block.cue_pending.erase(0, written);
    return true;
}

void serve_pipe(drov_control_t& block) {
    bool has_unread_bytes = false;
    dos_pipe_state_t state = NP_STATE_DISCONNECTED;
    DosPeekNPipe(block.pipe, has_unread_bytes, state);

    if (state == NP_STATE_DISCONNECTED || state == NP_STATE_LISTENING) {
        if (DosConnectNPipe(block.pipe) == NO_ERROR) {
            block.has_client = true;
            take_cue(block, true);
        }
    } else if (state == NP_STATE_CLOSING || (!has_unread_bytes && !write_cue(block))) {
        DosDisConnectNPipe(block.pipe);
        block.has_client = false;
        block.cue_pending.clear();
    }
}

// Whether to go on.
bool await_command(drov_control_t& block) {
    std::size_t command = 0;
    const dos_result_t result =
        DosWaitMuxWaitSem(block.muxwait, block.cue_pending.empty() ? idle_wait_ms : pending_wait_ms, command);
    if (result != NO_ERROR) {
        return result == ERROR_TIMEOUT;
    }

    if (DosWaitEventSem(block.sem[DROV_CONTROL_SHUTDOWN], 0) == NO_ERROR) {
        command = DROV_CONTROL_SHUTDOWN; // it overtakes the others, which could keep coming
    }

    // Reset first, so that the same command given meanwhile is not lost. CUE has only to wake us.
    DosResetEventSem(block.sem[command]);
    if (command == DROV_CONTROL_SKIP) {
        drov_stream_skip();
    } else if (command == DROV_CONTROL_ROTATE) {
        if (!drov_log_reopen() && !drov_setup_is_shutdown_requested()) {
            drov_log("%s", drov_log_get_error());
        }
        drov_playlist_reload();
    }
    return command != DROV_CONTROL_SHUTDOWN;
}

void drov_control_thread(void* /*argument*/) {
    for (bool goes_on = true; goes_on;) {
        goes_on = await_command(*control);
        serve_pipe(*control);
    }
    drov_setup_request_shutdown();
}

// It runs on a thread of its own, not inside a signal handler, so it may log.
void drov_control_sigint_handler() {
    const dos_result_t result = DosPostEventSem(control->sem[DROV_CONTROL_SHUTDOWN]);
    if (result != NO_ERROR && result != ERROR_ALREADY_POSTED) {
        drov_log("DosPostEventSem(), rc=%d", result);
    }
    // The control thread may be busy with a ROTATE for seconds.
    drov_setup_request_shutdown();
}

} // namespace

void drov_control_init() {
    const switches_t switches =
        parse_switches({drov_util_get_argv(), drov_util_get_argv() + drov_util_get_argc()});

    std::unique_ptr<drov_control_t> block = try_new<drov_control_t>();
    if (!block) {
        drov_log("Not enought memory");
        return;
    }
    if (!drov_control_create(*block, switches.id)) {
        drov_log("Event semaphores not initialized");
        block.reset();
        drov_setup_shutdown();
    }

    drov_control_set_filenames(switches.id, switches.logfile, switches.cuefile);
    control = block.release();
    dos_thread_id_t thread = 0;
    if (!process_catch_interrupt(drov_control_sigint_handler) ||
        DosCreateThread(thread, drov_control_thread, nullptr, CREATE_READY, thread_stack_size) != NO_ERROR) {
        drov_log("Cannot create thread");
        drov_setup_shutdown();
    }
}

void drov_control_publish_cue(std::string_view text) {
    if (!control) {
        return;
    }
    {
        const std::lock_guard guard(control->cue_lock);
        const std::size_t length = text.copy(control->cue_text.data(), DROV_LONGEST_CUE_TEXT);
        control->cue_length = length + record_end.copy(&control->cue_text[length], record_end.size());
        control->cue_is_new = true;
    }
    if (control->has_client) { // an instance that nobody watches is not woken for every chunk
        const dos_result_t result = DosPostEventSem(control->sem[DROV_CONTROL_CUE]);
        if (result != NO_ERROR && result != ERROR_ALREADY_POSTED) {
            drov_log("Cannot post internal CUE event semaphore (rc=%d)", result);
        }
    }
}
