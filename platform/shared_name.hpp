// The names of shared semaphores and pipes, kept as files in a folder that only their user can enter.
// A name is taken for as long as its creator holds a lock, so it is free again however that process ends.
#pragma once

#include "platform/descriptor.hpp"
#include "platform/result.hpp"

#include <string>
#include <string_view>
#include <sys/stat.h>

// The sticky bit keeps cleaners of /tmp away from the files of a process that runs for months.
constexpr mode_t shared_name_mode = S_IRUSR | S_IWUSR | S_ISVTX;

struct shared_name_t {
    std::string object;      // where the FIFO or the socket goes
    std::string owner_lock;  // held by the creator
    std::string client_lock; // held by a pipe's one client
};

// The name begins with a backslash. ERROR_ACCESS_DENIED when the folder is not this user's alone.
dos_result_t shared_name_locate(std::string_view name, shared_name_t& paths);

// Takes the name and clears away what an earlier owner left; ERROR_DUPLICATE_NAME while it has one.
dos_result_t shared_name_claim(std::string_view name, shared_name_t& paths, descriptor_t& lock);

// Opens a lock file with the given further flags and locks it. errno is EWOULDBLOCK when it is held.
descriptor_t shared_name_lock(const std::string& path, int flags);
