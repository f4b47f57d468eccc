#include "client/control/commands.hpp"

#include "client/control/cue_display.hpp"
#include "client/core/log.hpp"
#include "platform/event_semaphore.hpp"
#include "platform/named_pipe.hpp"

#include <cstdio>

namespace {

std::string instance_name(const std::string& id) {
    return id.empty() ? "DEFAULT" : id;
}

} // namespace

std::string drov_control_semaphore_name(const std::string& id, drov_command_t command) {
    return R"(\SEM32\DROV\)" + instance_name(id) + "\\" + drov_control_names[command];
}

std::string drov_control_pipe_name(const std::string& id) {
    return R"(\PIPE\DROV\)" + instance_name(id);
}

bool drov_control_send_command(const std::string& id, drov_command_t command) {
    const std::string name = drov_control_semaphore_name(id, command);
    HEV semaphore;
    if (const dos_result_t result = DosOpenEventSem(name.c_str(), semaphore); result != NO_ERROR) {
        drov_log("Cannot open event semaphore %s (rc=%d)", name.c_str(), result);
        return false;
    }
    const dos_result_t result = DosPostEventSem(semaphore);
    if (result != NO_ERROR) {
        drov_log("Cannot post event semaphore %s (rc=%d)", name.c_str(), result);
    }
    return result == NO_ERROR || result == ERROR_ALREADY_POSTED;
}

bool drov_control_pipe_client(const std::string& id, bool once) {
    const std::string name = drov_control_pipe_name(id);
    HPIPE pipe;
    if (const dos_result_t result = DosOpen(name.c_str(), pipe); result != NO_ERROR) {
        drov_log("Cannot open pipe %s (rc=%d)", name.c_str(), result);
        return false;
    }

    drov_cue_display_t display;
    std::array<char, 1024> buffer{};
    while (!once || !display.has_shown) {
        std::size_t count = 0;
        if (const dos_result_t result = DosRead(pipe, buffer, count); result != NO_ERROR) {
            drov_log("Cannot read form pipe (rc=%d)", result);
        }
        if (count == 0) {
            break;
        }
        const std::string text = drov_cue_display_feed(display, {buffer.data(), count});
        if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
            return !once; // nobody reads us any more, and the pipe has room for one client only
        }
    }
    return !once || display.has_shown;
}
