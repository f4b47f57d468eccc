/*
 * Wraps files, text and process calls of the C library. Files to be written or removed are looked
 * up from a descriptor of the start folder, so a later change of the current folder does not move
 * them. Reading opens without blocking and leaves the waiting to one read loop, which wakes
 * regularly to look for a shutdown request; streams reach the same loop through a cookie that owns
 * their descriptor.
 */
#include "client/core/util.hpp"

#include "client/core/log.hpp"
#include "client/core/requests.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// How long a silent pipe can keep a shutdown request waiting.
constexpr int silence_check_ms = 200;

int argument_count = 0;
const char* const* argument_vector = nullptr;
// Until the start folder is kept, this stands for whatever folder is current.
int start_folder = AT_FDCWD;

struct start_name_t {
    std::filesystem::path path;
};

int descriptor_in(void* cookie) {
    return static_cast<descriptor_t*>(cookie)->get();
}

// For a stream whose cookie is its descriptor_t.
constexpr cookie_io_functions_t reading_functions{
    .read = [](void* cookie, char* buffer,
               std::size_t size) { return drov_util_read(descriptor_in(cookie), buffer, size); },
    .write = nullptr,
    .seek =
        [](void* cookie, off64_t* offset, int whence) {
            *offset = lseek(descriptor_in(cookie), *offset, whence);
            return *offset < 0 ? -1 : 0;
        },
    .close =
        [](void* cookie) {
            // Takes back the descriptor_t that drov_util_fopen_read handed to the stream, so it is
            // freed as well as closed.
            return std::unique_ptr<descriptor_t>(static_cast<descriptor_t*>(cookie))->close();
        },
};

} // namespace

int drov_util_set_args(int argc, const char* const* argv) {
    argument_vector = argv;
    return argument_count = argc;
}

int drov_util_get_argc() {
    return argument_count;
}

const char* const* drov_util_get_argv() {
    return argument_vector;
}

void drov_util_keep_start_folder() {
    // O_PATH needs no read permission on the folder and is enough for the *at calls below.
    start_folder = open(".", O_PATH | O_CLOEXEC);
    std::error_code ignored;
    immortal<start_name_t>().path = std::filesystem::current_path(ignored);
}

std::string drov_util_path_from_start_folder(const std::string& path) {
    // Unlike the folder's name, this works below a closed folder and after a rename. But it needs /proc.
    const std::filesystem::path by_descriptor = "/proc/self/fd/" + std::to_string(start_folder);
    // Without /proc or a kept descriptor, the folder's name from start-up has to do.
    if (!drov_util_directory_exists(by_descriptor.c_str())) {
        return immortal<start_name_t>().path / path;
    }
    std::error_code ignored;
    // While the folder is still current, the path stays as it is. Otherwise, with descriptor 5,
    // "a.txt" becomes "/proc/self/fd/5/a.txt"; an absolute path replaces the prefix altogether.
    return std::filesystem::equivalent(by_descriptor, ".", ignored) ? path : (by_descriptor / path).string();
}

const char* drov_util_nullstr(const char* text) {
    return text ? text : "(null)";
}

std::string drov_util_strdup(const char* text) {
    return drov_util_nullstr(text);
}

int drov_util_atoi(const char* text) {
    // With a 64-bit long, "3000000000" is read in full and then clamped to 2147483647. A text
    // without a number gives 0.
    return static_cast<int>(std::clamp<long>(std::strtol(text, nullptr, 10), INT_MIN, INT_MAX));
}

bool drov_util_equal_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char letter) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

const char* drov_util_strerror(int error) {
    thread_local std::array<char, 128> buffer;
    // The returned pointer counts, not the buffer: this variant may answer with a fixed string and
    // leave the buffer unused.
    return strerror_r(error, buffer.data(), buffer.size());
}

descriptor_t drov_util_open_write(const char* path, int flags, drov_name_origin_t origin) {
    if (origin == DROV_NAME_MADE_UP) {
        flags |= O_NOFOLLOW | O_NONBLOCK; // a planted FIFO would hold the open for ever
    }
    // An absolute path ignores the start folder. The umask still narrows the mode of a new file.
    return descriptor_t{path ? openat(start_folder, path, flags | O_CREAT | O_CLOEXEC, DEFFILEMODE) : -1};
}

drov_file_t drov_util_fopen_write(const char* path, const char* mode, drov_name_origin_t origin) {
    // "a" gives O_APPEND with O_WRONLY, and "w+" gives O_TRUNC with O_RDWR. The mode needs at
    // least one character.
    const int flags = (mode[0] == 'a' ? O_APPEND : O_TRUNC) | (mode[1] == '+' ? O_RDWR : O_WRONLY);
    descriptor_t descriptor = drov_util_open_write(path, flags, origin);
    drov_file_t file{descriptor ? fdopen(descriptor.get(), mode) : nullptr};
    if (file) {
        // The stream closes the descriptor from now on; keeping it here too would close it twice.
        descriptor.release();
    }
    return file;
}

drov_file_t drov_util_fopen_read(const char* path) {
    auto descriptor = std::make_unique<descriptor_t>(drov_util_open_read(path));
    // An ordinary stream would fail with EAGAIN on a silent pipe, as the descriptor does not
    // block. The cookie sends its reads through drov_util_read.
    drov_file_t file{*descriptor ? fopencookie(descriptor.get(), "r", reading_functions) : nullptr};
    if (file) {
        std::ignore = descriptor.release();
    }
    return file;
}

int drov_util_fclose(std::FILE* file) {
    return file ? std::fclose(file) : 0;
}

descriptor_t drov_util_open_read(const char* path) {
    return descriptor_t{path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1};
}

bool drov_util_valid_descriptor(int descriptor) {
    return descriptor >= 0;
}

std::ptrdiff_t drov_util_read(int descriptor, void* buffer, std::size_t size) {
    while (!drov_setup_is_shutdown_requested()) {
        // A timeout only leads back to the shutdown check, so a request is noticed within about
        // 200 ms of silence.
        if (descriptor_wait(descriptor, POLLIN, silence_check_ms) == 0) {
            continue;
        }
        const ssize_t count = read(descriptor, buffer, size);
        // An interrupted read, or one that finds no data after all, goes round again. Other errors
        // reach the caller with errno untouched.
        if (count >= 0 || (errno != EINTR && errno != EAGAIN)) {
            return count;
        }
    }
    errno = ECANCELED;
    return -1;
}

std::optional<std::string> drov_util_read_line(std::FILE* file) {
    if (!file) {
        return std::nullopt;
    }
    // Zeroed, because fgets leaves the buffer alone at the end of the file; the line is then
    // empty.
    std::array<char, 1024> buffer{};
    if (!std::fgets(buffer.data(), buffer.size(), file) && !std::feof(file)) {
        drov_log_error("Got error while reading file, error: [%s]", drov_util_strerror(errno));
        return std::nullopt;
    }
    std::string line = buffer.data();
    if (line.ends_with("\r\n")) {
        // Erases the CR alone: in "ab\r\n", that is one character at index 2, leaving "ab\n".
        line.erase(line.size() - 2, 1);
    }
    return line;
}

bool drov_util_file_exists(const char* path) {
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
    return S_ISREG(status.st_mode) ? 1 : 0;
}

int drov_util_remove(const char* path) {
    struct stat status {};
    // A symbolic link is judged as itself and not by its target, so it counts as not regular and
    // stays.
    const bool is_regular =
        path && fstatat(start_folder, path, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
    return is_regular ? unlinkat(start_folder, path, 0) : -1;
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
    return std::string("drov.") + prefix + "." + std::to_string(drov_util_getpid());
}
