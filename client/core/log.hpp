// The log, and the text of the last failure. Any thread may call these; texts are cut at 8191 characters.
#pragma once

#include <optional>
#include <string>

// A line goes to the log file once that is open and, except in background mode, to standard output.
[[gnu::format(printf, 1, 2)]] void drov_log(const char* format, ...);

// The same, in verbose mode only.
[[gnu::format(printf, 1, 2)]] void drov_log_debug(const char* format, ...);

// Writes nothing: it keeps the text, for this thread, for the caller that will report the failure.
// The previous text may be among the arguments.
[[gnu::format(printf, 1, 2)]] void drov_log_error(const char* format, ...);
const char* drov_log_get_error();

void drov_log_open();
void drov_log_close();

// False, with the last error set, leaves no log file open.
bool drov_log_reopen();

// Points the standard descriptors at /dev/null and reopens the log.
void drov_log_detach();

// The only way to change the configuration's base directory, which a reopen may be reading.
void drov_log_set_base_directory(std::optional<std::string> directory);
