/*
 * Runs a command in a forked process whose input is a pipe and whose output and errors go to files
 * in memory. The child therefore never blocks on output nobody has read, and the text can be
 * fetched while it runs or after it has ended. Its end is collected once, in has_ended, and the
 * remembered status steers signalling and waiting.
 */
#include "tests/support/child.hpp"

#include "tests/support/files.hpp"
#include "tests/support/wait.hpp"

#include <array>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

descriptor_t new_memory_file() {
    descriptor_t file{memfd_create("output", MFD_CLOEXEC)};
    require(file && fcntl(file.get(), F_SETFL, O_APPEND) == 0, "keep a child's output");
    return file;
}

// Opening the file anew through /proc gives a separate read position, so reading does not move the
// child's.
std::string content_of(const descriptor_t& file) {
    return read_file("/proc/self/fd/" + std::to_string(file.get()));
}

} // namespace

child_t::child_t(const words_t& command, const std::string& folder)
    : output_(new_memory_file()), errors_(new_memory_file()) {
    // Unlike SIG_IGN, a handler is reset by exec, so the child starts with the default behaviour.
    std::signal(SIGPIPE, [](int) {}); // writing to a child that has ended must not end us

    std::array<int, 2> ends{};
    // The copies that dup2 makes lose the close-on-exec flag, the originals do not. A child that
    // kept the writing end would never see its input end.
    require(pipe2(ends.data(), O_CLOEXEC) == 0, "make a pipe");
    const descriptor_t childs_input{ends[0]};
    input_ = descriptor_t{ends[1]};

    std::vector<char*> arguments;
    for (const std::string& word : command) {
        arguments.push_back(const_cast<char*>(word.c_str()));
    }
    arguments.push_back(nullptr);

    pid_ = fork();
    require(pid_ >= 0, "start " + command[0]);
    if (pid_ == 0) {
        // Covers a parent that dies without running the destructor. The signal comes when the
        // forking thread ends, even if its process lives on.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(childs_input.get(), STDIN_FILENO);
        dup2(output_.get(), STDOUT_FILENO);
        dup2(errors_.get(), STDERR_FILENO);
        if (chdir(folder.c_str()) == 0) {
            execvp(arguments[0], arguments.data());
        }
        // Reached when chdir or execvp fails; _exit skips the parent's exit handlers and buffered
        // output, which fork has copied.
        _exit(127);
    }
}

child_t::~child_t() {
    signal(SIGKILL);
    wait();
}

void child_t::signal(int number) const {
    // Once the child has been collected, its pid may belong to another process.
    if (!status_) {
        kill(pid_, number);
    }
}

void child_t::write_input(std::string_view bytes) const {
    descriptor_write_all(input_.get(), bytes);
}

bool child_t::has_read_its_input() const {
    int unread = 0;
    return ioctl(input_.get(), FIONREAD, &unread) == 0 && unread == 0;
}

std::string child_t::output() const {
    return content_of(output_);
}

std::string child_t::errors() const {
    return content_of(errors_);
}

bool child_t::has_ended() {
    if (int status = 0; !status_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        // A child ended by SIGKILL, signal 9, gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return status_.has_value();
}

int child_t::wait() {
    wait_until([this] { return has_ended(); });
    return status_.value_or(still_running);
}

long child_t::status_figure(const std::string& name) const {
    const std::string status = read_file("/proc/" + std::to_string(pid_) + "/status");
    const std::size_t at = status.find("\n" + name + ":");
    // Skips the newline, the name and the colon; strtol then skips the tab. A missing name gives
    // 0.
    return at == std::string::npos ? 0 : std::strtol(&status[at + name.size() + 2], nullptr, 10);
}
