#include "client/playlist/rexx.hpp"

#include "client/core/bytes.hpp"
#include "client/core/config.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "platform/clock.hpp"
#include "platform/event_semaphore.hpp"
#include "platform/owned.hpp"
#include "platform/thread.hpp"

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#define INCL_REXXSAA
#include <rexxsaa.h>

namespace {

constexpr int start_timeout_ms = 10'000;
constexpr int command_timeout_ms = 5000;
constexpr int stop_pauses = 5;
constexpr unsigned stop_pause_ms = 150;
constexpr std::size_t script_stack_size = std::size_t{8} << 20;

constexpr std::size_t longest_file_name = 259;
constexpr std::size_t longest_metadata = 254;

enum command_t { DROV_REXX_GET_NEXT, DROV_REXX_INIT, DROV_REXX_SHUTDOWN };
constexpr std::array command_texts{"GET NEXT", "INIT", "SHUTDOWN"};

struct next_track_t {
    std::string file;
    int line = 0;
    std::string metadata;
};

struct script_t {
    // Set before the script first starts. The settings are copies: a script may outlive the configuration.
    std::string file_name;
    std::string playlist_file;
    bool randomize = false;
    HEV ready;   // the script asks for a command, or has ended
    HEV command; // `command_number` is ready for it

    dos_thread_id_t thread = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> killed{false}; // until the next one has been started
    std::atomic<command_t> command_number{DROV_REXX_INIT};

    std::mutex next_track_lock; // never held across a wait
    next_track_t next_track;

    // The script thread's. The process's environment points to these "name=value" texts.
    std::map<std::string, std::unique_ptr<std::string>> variables;
    std::optional<std::string> variable_just_read;
};

script_t& script() {
    return immortal<script_t>();
}

next_track_t next_track() {
    const std::lock_guard guard(script().next_track_lock);
    return script().next_track;
}

// The functions that a script calls. They run on its thread, and answer none for an invalid call.

using arguments_t = std::span<const RXSTRING>;
using answer_t = std::optional<std::string_view>;

// Empty for an argument that was left out.
std::string_view argument(arguments_t arguments, std::size_t index) {
    const bool is_given = index < arguments.size() && arguments[index].strptr;
    return is_given ? std::string_view(arguments[index].strptr, arguments[index].strlength) : "";
}

answer_t DrovCommand(arguments_t arguments) {
    if (!arguments.empty() || script().killed) {
        return std::nullopt;
    }
    DosPostEventSem(script().ready);
    DosWaitEventSem(script().command, SEM_INDEFINITE_WAIT);
    DosResetEventSem(script().command);
    return script().killed ? answer_t{} : command_texts[script().command_number];
}

answer_t DrovSetNext(arguments_t arguments) {
    const std::string number(argument(arguments, 0));
    const std::string_view file = argument(arguments, 1);
    char* end = nullptr;
    const long line = std::strtol(number.c_str(), &end, 10);
    if (arguments.size() > 3 || file.empty() || file.size() > longest_file_name ||
        end != number.c_str() + number.size() || line < 0 || line > INT_MAX) {
        return std::nullopt;
    }
    const std::lock_guard guard(script().next_track_lock);
    script().next_track = {std::string(drov_text_until_zero(file)), static_cast<int>(line),
                           std::string(argument(arguments, 2).substr(0, longest_metadata))};
    return "";
}

answer_t DrovGetPlaylistFile(arguments_t /*arguments*/) {
    return script().playlist_file;
}

answer_t DrovGetRandomize(arguments_t /*arguments*/) {
    return script().randomize ? "1" : "0";
}

answer_t DrovLog(arguments_t arguments) {
    if (const std::string text(argument(arguments, 0)); !text.empty()) {
        drov_log("REXX: %s", text.c_str());
    }
    return "";
}

bool hand_over(std::string_view text, RXSTRING& result) {
    if (text.size() > result.strlength) { // the interpreter lends 256 bytes, and frees a larger buffer
        result.strptr = static_cast<char*>(RexxAllocateMemory(text.size()));
        if (!result.strptr) {
            return false;
        }
    }
    result.strlength = text.copy(result.strptr, text.size());
    return true;
}

template <answer_t (*function)(arguments_t)>
APIRET APIENTRY external(PCSZ /*name*/, ULONG count, PRXSTRING arguments, PCSZ /*queue*/, PRXSTRING result) {
    constexpr APIRET invalid_call = 1;
    const answer_t answer = function({arguments, count});
    return answer && hand_over(*answer, *result) ? 0 : invalid_call;
}

constexpr struct {
    const char* name;
    RexxFunctionHandler* handler;
} external_functions[] = {
    {"DrovCommand", external<DrovCommand>},
    {"DrovSetNext", external<DrovSetNext>},
    {"DrovGetPlaylistFile", external<DrovGetPlaylistFile>},
    {"DrovGetRandomize", external<DrovGetRandomize>},
    {"DrovLog", external<DrovLog>},
};

// Left to itself, Regina keeps every value that a script ever sets, and at its clean-up frees even those
// that the environment still points to. So we keep them, though not by setenv, which never frees one.
LONG set_variable(const RXENVSET_PARM& call) {
    const std::string name(call.rxenv_name.strptr, call.rxenv_name.strlength);
    if (std::exchange(script().variable_just_read, std::nullopt) != name) {
        return RXEXIT_NOT_HANDLED; // the script's putenv(), which then reads its result and asks again
    }
    auto entry = std::make_unique<std::string>(name + "=");
    entry->append(call.rxenv_value.strptr, call.rxenv_value.strlength);
    if (putenv(entry->data()) != 0) {
        return RXEXIT_RAISE_ERROR;
    }
    script().variables[name] = std::move(entry);
    return RXEXIT_HANDLED;
}

LONG get_variable(RXENVGET_PARM& call) {
    const std::string name(call.rxenv_name.strptr, call.rxenv_name.strlength);
    script().variable_just_read = name;
    const char* value = std::getenv(name.c_str());
    return hand_over(value ? value : "", call.rxenv_value) ? RXEXIT_HANDLED : RXEXIT_RAISE_ERROR;
}

LONG get_folder(RXCWDGET_PARM& call) {
    std::error_code ignored;
    const std::string folder = std::filesystem::current_path(ignored);
    return hand_over(folder, call.rxcwd_value) ? RXEXIT_HANDLED : RXEXIT_RAISE_ERROR;
}

constexpr const char* environment_exit_name = "DrovEnvironment";

// The two questions must be answered too: otherwise Regina leaks their buffer, or returns it unwritten.
LONG APIENTRY environment_exit(LONG /*exit*/, LONG request, PEXIT call) {
    switch (request) {
    case RXENVSET:
        return set_variable(*reinterpret_cast<RXENVSET_PARM*>(call));
    case RXENVGET:
        return get_variable(*reinterpret_cast<RXENVGET_PARM*>(call));
    case RXCWDGET:
        return get_folder(*reinterpret_cast<RXCWDGET_PARM*>(call));
    default:
        return RXEXIT_NOT_HANDLED;
    }
}

// Regina knows a function only on the thread that registered it.
void register_functions() {
    // Its first call on a thread also takes over the hang-up signal, which would undo nohup for its commands.
    struct sigaction hang_up {};
    sigaction(SIGHUP, nullptr, &hang_up);
    for (const auto& [name, handler] : external_functions) {
        RexxRegisterFunctionExe(name, handler);
    }
    RexxRegisterExitExe(environment_exit_name, environment_exit, nullptr);
    sigaction(SIGHUP, &hang_up, nullptr);
}

// Whether the interpreter may be halted from a signal handler on this thread.
thread_local volatile std::sig_atomic_t is_interpreting = 0;

void drov_playlist_rexx_thread(void* /*argument*/) {
    register_functions();
    const std::string path = drov_util_path_from_start_folder(script().file_name);
    RXSYSEXIT exits[] = {{const_cast<char*>(environment_exit_name), RXENV}, {nullptr, RXENDLST}};
    script().running = true;
    is_interpreting = 1;
    RexxStart(0, nullptr, path.c_str(), nullptr, "SYSTEM", RXCOMMAND, exits, nullptr, nullptr);
    is_interpreting = 0;
    script().running = false;

    for (const auto& function : external_functions) {
        RexxDeregisterFunction(function.name);
    }
    RexxDeregisterExit(environment_exit_name, nullptr);
    ReginaCleanup();
    DosPostEventSem(script().ready);
}

// Regina's halt only sets a flag, and only works on the script's own thread.
void halt_script(int /*signal*/) {
    if (is_interpreting) {
        RexxSetHalt(0, 0);
    }
}

bool has_thread() {
    return DosWaitThread(script().thread, DCWW_NOWAIT) == ERROR_THREAD_NOT_TERMINATED;
}

// False, with the last error set, unless the script is waiting for its first command.
bool drov_playlist_rexx_start() {
    script_t& state = script();
    const auto fail = [&](const char* reason) {
        drov_log_error("%s %s", state.file_name.c_str(), reason);
        return false;
    };
    if (has_thread()) {
        return fail("has not ended yet");
    }
    state.killed = false;
    if (DosCreateEventSem(nullptr, state.ready, false) != NO_ERROR ||
        DosCreateEventSem(nullptr, state.command, false) != NO_ERROR ||
        DosCreateThread(state.thread, drov_playlist_rexx_thread, nullptr, CREATE_READY, script_stack_size) !=
            NO_ERROR) {
        return fail("could not be given a thread");
    }
    if (DosWaitEventSem(state.ready, start_timeout_ms) != NO_ERROR) {
        return fail("did not ask for a command in time");
    }
    return state.running || fail("ended without asking for a command");
}

// The restarted script gets no "INIT".
bool restart() {
    const bool has_started = drov_playlist_rexx_start();
    if (!has_started) {
        drov_log("Could not restart the script: %s", drov_log_get_error());
    }
    return has_started;
}

// A halt takes effect only after the shell command that the script is in, which may be too late for the
// reload.
bool restart_late() {
    for (unsigned waited = 0; has_thread() && waited < start_timeout_ms; waited += stop_pause_ms) {
        if (drov_setup_is_shutdown_requested()) {
            return false;
        }
        DosSleep(stop_pause_ms);
    }
    return restart();
}

bool drov_playlist_rexx_command(command_t command) {
    script_t& state = script();
    DosResetEventSem(state.ready);
    if (!state.running) {
        return false;
    }
    state.command_number = command;
    DosPostEventSem(state.command);
    return DosWaitEventSem(state.ready, command_timeout_ms) == NO_ERROR && state.running;
}

void drov_playlist_rexx_stop() {
    script_t& state = script();
    for (int pause = 0; pause < stop_pauses && has_thread(); ++pause) {
        DosSleep(stop_pause_ms);
    }
    if (has_thread()) {
        // A script that waits for a command fails in that call; one that is busy is halted.
        state.killed = true;
        DosPostEventSem(state.command);
        if (DosKillThread(state.thread, halt_script) != NO_ERROR) {
            return;
        }
    }
    state.ready.reset();
    state.command.reset();
}

int drov_playlist_rexx_get_lineno() {
    return next_track().line;
}

std::string drov_playlist_rexx_get_metadata() {
    return next_track().metadata;
}

std::optional<std::string> drov_playlist_rexx_get_next() {
    if ((script().killed && !restart_late()) || !drov_playlist_rexx_command(DROV_REXX_GET_NEXT)) {
        return std::nullopt;
    }
    const next_track_t track = next_track();
    drov_playlist_t& playlist = drov_config().playlist;
    playlist.get_lineno = track.line != 0 ? drov_playlist_rexx_get_lineno : nullptr;
    playlist.get_metadata = !track.metadata.empty() ? drov_playlist_rexx_get_metadata : nullptr;
    return track.file;
}

void drov_playlist_rexx_shutdown() {
    drov_playlist_rexx_command(DROV_REXX_SHUTDOWN);
    drov_playlist_rexx_stop();
}

int drov_playlist_rexx_reload() {
    drov_playlist_rexx_shutdown();
    return restart() ? 0 : -1;
}

// Regina would otherwise hand the name of a function that it does not know to a shell.
void forbid_commands_as_functions() {
    const char* given = std::getenv("REGINA_OPTIONS");
    setenv("REGINA_OPTIONS", (std::string(given ? given : "") + " NOEXT_COMMANDS_AS_FUNCS").c_str(), 1);
}

} // namespace

int drov_playlist_rexx_init(drov_playlist_t& playlist) {
    // For root, Regina does not look in the current folder unless the name says so.
    script().file_name =
        std::filesystem::path(".") / (playlist.module + ".rexx").substr(0, longest_file_name);
    script().playlist_file = playlist.file;
    script().randomize = playlist.randomize;

    forbid_commands_as_functions();
    if (!drov_playlist_rexx_start() || !drov_playlist_rexx_command(DROV_REXX_INIT)) {
        drov_log_error("Execution of 'drov_init' failed");
        return -1;
    }
    playlist.get_next = drov_playlist_rexx_get_next;
    playlist.shutdown = drov_playlist_rexx_shutdown;
    playlist.reload = drov_playlist_rexx_reload;
    return 0;
}
