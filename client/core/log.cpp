/*
 * Formats log lines and writes them to the log file and standard output under one lock, and keeps
 * each thread's last failure text separately. The lock is not recursive, so code that holds it may
 * only record a failure, which takes no lock; reporting it is left until the lock is free. A
 * reopen closes the old file before it works out the name again, so a failure leaves no file
 * behind.
 */
#include "client/core/log.hpp"

#include "client/core/config.hpp"
#include "client/core/file_names.hpp"
#include "client/core/util.hpp"

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

using text_t = std::array<char, 8192>;

constexpr std::size_t longest_base_directory = 1016;

// Guards the log file and the base directory. It is always the last lock taken.
std::mutex log_lock;

thread_local text_t last_error;

void drov_log_output(const char* prefix, const char* format, std::va_list arguments) {
    text_t text;
    std::vsnprintf(text.data(), text.size(), format, arguments);

    const drov_config_t& config = drov_config();
    const std::lock_guard guard(log_lock);
    // Either entry may be null: the file until it is open, standard output in background mode.
    for (std::FILE* file : {config.log_file.get(), config.background ? nullptr : stdout}) {
        if (file) {
            std::fprintf(file, "%s%s\n", prefix, text.data());
            std::fflush(file);
        }
    }
}

// These two need the log lock.
void drov_log_close_file() {
    drov_config().log_file.reset();
}

bool drov_log_open_file() {
    drov_config_t& config = drov_config();
    if (!config.base_directory || config.base_directory->size() > longest_base_directory) {
        // This must not become drov_log, which would take the log lock that the caller already
        // holds.
        drov_log_error("Base directory is invalid");
        return false;
    }
    const drov_filename_t name = drov_control_get_filename(*config.base_directory, DROV_FILE_LOG);
    config.log_file = drov_util_fopen_write(name.path.c_str(), "a", name.origin);
    if (!config.log_file) {
        drov_log_error("Error while opening %s, error: %s", name.path.c_str(), drov_util_strerror(errno));
    }
    return config.log_file != nullptr;
}

} // namespace

void drov_log(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    drov_log_output("", format, arguments);
    va_end(arguments);
}

void drov_log_debug(const char* format, ...) {
    if (drov_config().verbose) {
        std::va_list arguments;
        va_start(arguments, format);
        drov_log_output("DEBUG: ", format, arguments);
        va_end(arguments);
    }
}

void drov_log_error(const char* format, ...) {
    text_t text;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    // The text is built aside and copied last, since an argument may point into last_error itself.
    std::memcpy(last_error.data(), text.data(), std::strlen(text.data()) + 1);
}

const char* drov_log_get_error() {
    return last_error.data();
}

void drov_log_open() {
    // The reopen has released the lock by the time drov_log takes it.
    drov_log("%s", drov_log_reopen() ? "Logfile opened" : drov_log_get_error());
}

void drov_log_close() {
    const std::lock_guard guard(log_lock);
    drov_log_close_file();
}

bool drov_log_reopen() {
    const std::lock_guard guard(log_lock);
    drov_log_close_file();
    return drov_log_open_file();
}

void drov_log_detach() {
    // Reopening instead of closing keeps descriptors 0 to 2 occupied, so no file opened later can
    // receive output meant for a standard stream.
    for (const auto& [stream, mode] : {std::pair{stdin, "r"}, {stdout, "w"}, {stderr, "w"}}) {
        [[maybe_unused]] const std::FILE* same = std::freopen("/dev/null", mode, stream);
    }
    drov_log_reopen();
}

void drov_log_set_base_directory(std::optional<std::string> directory) {
    const std::lock_guard guard(log_lock);
    drov_config().base_directory = std::move(directory);
}
