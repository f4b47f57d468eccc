/*
 * Wraps C library calls on text, files and processes. Functions that take a path turn a null one
 * into their ordinary failure result, so callers need no check of their own. Files are opened into
 * owning handles, and drov_util_fopen_write passes the descriptor from drov_util_open_write on to
 * a stream. The argument vector is shared by the whole process and is null until it has been set.
 */
#include "client/util.hpp"

#include "client/log.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int argument_count = 0;
const char* const* argument_vector = nullptr;

} // namespace

int drov_util_set_args(int argc, const char* const* argv) {
    // Only the pointer is kept, so the array must outlive every later use of drov_util_get_argv.
    argument_vector = argv;
    return argument_count = argc;
}

int drov_util_get_argc() {
    return argument_count;
}

const char* const* drov_util_get_argv() {
    return argument_vector;
}

const char* drov_util_nullstr(const char* text) {
    return text ? text : "(null)";
}

std::string drov_util_strdup(const char* text) {
    return drov_util_nullstr(text);
}

int drov_util_atoi(const char* text) {
    // strtol stops at the limits of long and the clamp at those of int, so "99999999999" gives
    // INT_MAX. Text that does not begin with a number gives 0.
    return static_cast<int>(std::clamp<long>(std::strtol(text, nullptr, 10), INT_MIN, INT_MAX));
}

bool drov_util_equal_ignoring_case(std::string_view a, std::string_view b) {
    // Folds A to Z only, whatever the locale; other bytes must match exactly.
    const auto lower = [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

const char* drov_util_strerror(int error) {
    // One buffer per thread: a result holds until the same thread asks again.
    thread_local std::array<char, 128> buffer;
    return strerror_r(error, buffer.data(), buffer.size());
}

descriptor_t drov_util_open_write(const char* path, int flags, drov_name_origin_t origin) {
    if (origin == DROV_NAME_MADE_UP) {
        flags |= O_NOFOLLOW | O_NONBLOCK; // a planted FIFO would hold the open for ever
    }
    return descriptor_t{path ? open(path, flags | O_CREAT | O_CLOEXEC, DEFFILEMODE) : -1};
}

drov_file_t drov_util_fopen_write(const char* path, const char* mode, drov_name_origin_t origin) {
    // The mode is read by position: "w+" gives O_TRUNC | O_RDWR, and "a" gives O_APPEND |
    // O_WRONLY.
    const int flags = (mode[0] == 'a' ? O_APPEND : O_TRUNC) | (mode[1] == '+' ? O_RDWR : O_WRONLY);
    descriptor_t descriptor = drov_util_open_write(path, flags, origin);
    drov_file_t file{descriptor ? fdopen(descriptor.get(), mode) : nullptr};
    if (file) {
        // The stream now closes the descriptor, and a second owner would close it again. If fdopen
        // fails, the descriptor stays with its first owner.
        descriptor.release();
    }
    return file;
}

drov_file_t drov_util_fopen_read(const char* path) {
    return drov_file_t{path && path[0] != '\0' ? std::fopen(path, "re") : nullptr};
}

int drov_util_fclose(std::FILE* file) {
    return file ? std::fclose(file) : 0;
}

descriptor_t drov_util_open_read(const char* path) {
    return descriptor_t{path ? open(path, O_RDONLY | O_CLOEXEC) : -1};
}

bool drov_util_valid_descriptor(int descriptor) {
    return descriptor >= 0;
}

std::optional<std::string> drov_util_read_line(std::FILE* file) {
    if (!file) {
        return std::nullopt;
    }
    std::array<char, 1024> buffer{};
    // At the end of the file the zeroed buffer yields an empty string, so nullopt means an error.
    // A blank line differs from the end by its newline.
    if (!std::fgets(buffer.data(), buffer.size(), file) && !std::feof(file)) {
        drov_log_error("Got error while reading file, error: [%s]", drov_util_strerror(errno));
        return std::nullopt;
    }
    std::string line = buffer.data();
    if (line.ends_with("\r\n")) {
        // Takes out the carriage return alone: "a\r\n" becomes "a\n".
        line.erase(line.size() - 2, 1);
    }
    return line;
}

bool drov_util_file_exists(const char* path) {
    // A file that cannot be opened for reading counts as missing.
    return drov_util_fopen_read(path) != nullptr;
}

bool drov_util_directory_exists(const char* path) {
    if (!path) {
        drov_log("drov_util_directory_exists() called with NULL");
        return false;
    }
    struct stat status {};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

int drov_util_file_type(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        drov_log_error("ERROR: Could not stat file");
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        drov_log_error("ERROR: Is directory!");
        return -2;
    }
    // 1 is a regular file, 0 anything else that is no directory, such as a pipe.
    return S_ISREG(status.st_mode) ? 1 : 0;
}

int drov_util_remove(const char* path) {
    return path ? std::remove(path) : -1;
}

int drov_util_mkdir(const char* path) {
    return path ? mkdir(path, ACCESSPERMS) : -1;
}

int drov_util_getpid() {
    return getpid();
}

std::optional<std::string> drov_util_get_random_filename(const char* prefix) {
    if (!prefix) {
        drov_log("WARNING: drov_util_get_random_filename() called with NULL pointers.");
        return std::nullopt;
    }
    // The prefix "cue" in process 4321 gives "drov.cue.4321".
    return std::string("drov.") + prefix + "." + std::to_string(drov_util_getpid());
}
