// A named pipe that carries bytes from its creator to one client at a time, both of the same user.
// No call of the creator ever waits.
#pragma once

#include "platform/owned.hpp"
#include "platform/result.hpp"

#include <cstddef>
#include <span>
#include <string_view>

enum dos_pipe_state_t {
    NP_STATE_DISCONNECTED = 1,
    NP_STATE_LISTENING = 2,
    NP_STATE_CONNECTED = 3,
    NP_STATE_CLOSING = 4, // the client has closed its end
};

struct dos_pipe_t;

dos_result_t DosClose(dos_pipe_t* pipe);
using HPIPE = owned<dos_pipe_t, DosClose>;

// The creator's end.
dos_result_t DosCreateNPipe(const char* name, HPIPE& pipe);
// ERROR_PIPE_NOT_CONNECTED leaves the pipe listening.
dos_result_t DosConnectNPipe(const HPIPE& pipe);
dos_result_t DosDisConnectNPipe(const HPIPE& pipe);
dos_result_t DosPeekNPipe(const HPIPE& pipe, bool& has_unread_bytes, dos_pipe_state_t& state);
dos_result_t DosWrite(const HPIPE& pipe, std::string_view bytes, std::size_t& written);

// The client's end. ERROR_PATH_NOT_FOUND without a creator, ERROR_PIPE_BUSY while there is another client.
dos_result_t DosOpen(const char* name, HPIPE& pipe);
// Waits for data; the count is 0 once the creator has disconnected or ended.
dos_result_t DosRead(const HPIPE& pipe, std::span<char> buffer, std::size_t& count);
