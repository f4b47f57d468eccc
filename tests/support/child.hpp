// A child process, with a pipe for its standard input and its output kept. It never outlives its owner.
#pragma once

#include "platform/descriptor.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using words_t = std::vector<std::string>;

inline words_t operator+(words_t words, const words_t& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

class child_t {
public:
    static constexpr int still_running = -1;

    explicit child_t(const words_t& command, const std::string& folder = ".");
    child_t(const child_t&) = delete;
    ~child_t();

    pid_t pid() const { return pid_; }
    void signal(int number) const;

    void write_input(std::string_view bytes) const;
    bool has_read_its_input() const;
    void close_input() { input_.close(); }

    std::string output() const;
    std::string errors() const;

    bool has_ended();

    // The exit status, 128 plus the signal that ended it, or `still_running` after a long wait.
    int wait();

    // A number from the kernel's status of the process, such as "VmRSS" (KiB) or "Threads".
    long status_figure(const std::string& name) const;

private:
    descriptor_t input_;
    descriptor_t output_;
    descriptor_t errors_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};
