// The commands of a second invocation, and the names under which it finds a running instance.
#pragma once

#include <array>
#include <string>

enum drov_command_t {
    DROV_CONTROL_SKIP = 0,
    DROV_CONTROL_ROTATE = 1,
    DROV_CONTROL_SHUTDOWN = 2,
    DROV_CONTROL_CUE = 3, // the instance's own: a new cue text is ready
};

inline constexpr std::array drov_control_names{"SKIP", "ROTATE", "SHUTDOWN"};

// An empty id is the instance "DEFAULT".
std::string drov_control_semaphore_name(const std::string& id, drov_command_t command);
std::string drov_control_pipe_name(const std::string& id);

// Both answer whether the instance was reached, and log why not.
bool drov_control_send_command(const std::string& id, drov_command_t command);

// Shows what the instance is playing, once or until it goes away. Once is a failure if nothing was shown.
bool drov_control_pipe_client(const std::string& id, bool once);
