/*
 * Carries bytes from a creator to a single client over a Unix stream socket. The creator claims
 * the name and listens; DosConnectNPipe then picks up a client without waiting, DosPeekNPipe
 * notices when it has left, and DosDisConnectNPipe drops it so that the next can be taken. A
 * client first locks a second file and keeps that lock as long as its handle, which holds other
 * clients off. The sockets never block, so DosRead polls before it reads.
 */
#include "platform/named_pipe.hpp"

#include "platform/descriptor.hpp"
#include "platform/shared_name.hpp"

#include <algorithm>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The fields are destroyed from the last to the first, so the lock is let go only after the
// sockets are closed.
struct dos_pipe_t {
    descriptor_t lock;     // the creator's on the name, or the client's on the single connection
    descriptor_t listener; // the creator's only
    descriptor_t connection;
    // Kept by the creator's calls alone; a client's record stays at this value.
    dos_pipe_state_t state = NP_STATE_DISCONNECTED;
};

namespace {

constexpr int backlog = 16;

// Makes a socket and binds or connects it to the path.
descriptor_t attach_socket(const std::string& path, int (*attach)(int, const sockaddr*, socklen_t)) {
    sockaddr_un address{AF_UNIX, {}};
    // A path as long as the array is refused too, because a zero byte must follow it. errno is set
    // by hand, as DosOpen chooses its answer by it.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return {};
    }
    path.copy(address.sun_path, path.size());
    descriptor_t end{socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (!end || attach(end.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The destructor of `end` preserves errno, so the caller still sees why the call failed.
        return {};
    }
    return end;
}

bool peer_has_left(const descriptor_t& connection) {
    // A time-out of 0 asks without waiting. An error answers -1 and so counts as having left.
    return descriptor_wait(connection.get(), POLLRDHUP, 0) != 0;
}

} // namespace

dos_result_t DosCreateNPipe(const char* name, HPIPE& pipe) {
    HPIPE created{try_new<dos_pipe_t>().release()};
    if (!created) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    shared_name_t paths;
    if (const dos_result_t result = shared_name_claim(name, paths, created->lock); result != NO_ERROR) {
        return result == ERROR_DUPLICATE_NAME ? ERROR_PIPE_BUSY : result;
    }
    unlink(paths.client_lock.c_str()); // a suspended client of an earlier creator may still hold it
    // Only the file is needed, for clients to lock; this descriptor closes on return. After the
    // unlink it is a new file, which a lock on the old one does not touch.
    const descriptor_t client_lock{
        open(paths.client_lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, shared_name_mode)};
    created->listener = attach_socket(paths.object, bind);
    if (!client_lock || !created->listener || listen(created->listener.get(), backlog) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    // bind takes no mode, and the umask would otherwise decide who may connect.
    chmod(paths.object.c_str(), shared_name_mode);
    pipe = std::move(created);
    return NO_ERROR;
}

dos_result_t DosConnectNPipe(const HPIPE& pipe) {
    // Asking first is much cheaper than an accept that fails, and this runs five times a second.
    while (descriptor_wait(pipe->listener.get(), POLLIN, 0) > 0) {
        descriptor_t client{accept4(pipe->listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)};
        if (!client) {
            break;
        }
        // A client may give up while it is queued. If the first two of three have gone, they are
        // closed here and the third is connected.
        if (!peer_has_left(client)) {
            pipe->connection = std::move(client);
            pipe->state = NP_STATE_CONNECTED;
            return NO_ERROR;
        }
    }
    pipe->state = NP_STATE_LISTENING;
    return ERROR_PIPE_NOT_CONNECTED;
}

dos_result_t DosDisConnectNPipe(const HPIPE& pipe) {
    pipe->connection.close();
    pipe->state = NP_STATE_DISCONNECTED;
    return NO_ERROR;
}

dos_result_t DosPeekNPipe(const HPIPE& pipe, bool& has_unread_bytes, dos_pipe_state_t& state) {
    int unread = 0;
    // If the client has left, the second call is skipped and `unread` stays 0: bytes it never read
    // are not reported. The amount itself is not passed on, just whether it is above 0.
    if (pipe->state == NP_STATE_CONNECTED &&
        (peer_has_left(pipe->connection) || ioctl(pipe->connection.get(), SIOCOUTQ, &unread) != 0)) {
        pipe->state = NP_STATE_CLOSING;
    }
    has_unread_bytes = unread > 0;
    state = pipe->state;
    return NO_ERROR;
}

dos_result_t DosWrite(const HPIPE& pipe, std::string_view bytes, std::size_t& written) {
    const ssize_t count = send(pipe->connection.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    written = std::max<ssize_t>(count, 0);
    // A full socket buffer is no error. Of 1000 bytes perhaps 600 are taken, or none, and the
    // caller has to offer the rest again by `written`.
    return count >= 0 || errno == EAGAIN ? NO_ERROR : ERROR_BROKEN_PIPE;
}

dos_result_t DosOpen(const char* name, HPIPE& pipe) {
    HPIPE opened{try_new<dos_pipe_t>().release()};
    if (!opened) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    shared_name_t paths;
    if (const dos_result_t result = shared_name_locate(name, paths); result != NO_ERROR) {
        return result;
    }
    // The lock comes before the connection: the listener queues clients, so a second one would
    // connect and then hang unserved instead of hearing that the pipe is busy.
    opened->lock = shared_name_lock(paths.client_lock, 0);
    if (opened->lock) {
        opened->connection = attach_socket(paths.object, connect);
    }
    if (!opened->connection) {
        // errno comes from whichever step failed. A full queue of the listener also gives
        // EWOULDBLOCK and so counts as busy.
        return errno == EWOULDBLOCK ? ERROR_PIPE_BUSY : ERROR_PATH_NOT_FOUND;
    }
    pipe = std::move(opened);
    return NO_ERROR;
}

dos_result_t DosRead(const HPIPE& pipe, std::span<char> buffer, std::size_t& count) {
    // The socket is non-blocking, so reading straight away would fail whenever no data has come
    // yet.
    descriptor_wait(pipe->connection.get(), POLLIN, -1);
    const ssize_t received = read(pipe->connection.get(), buffer.data(), buffer.size());
    count = std::max<ssize_t>(received, 0);
    return received >= 0 ? NO_ERROR : ERROR_BROKEN_PIPE;
}

dos_result_t DosClose(dos_pipe_t* pipe) {
    const std::unique_ptr<dos_pipe_t> closed{pipe};
    return closed ? NO_ERROR : ERROR_INVALID_HANDLE;
}
