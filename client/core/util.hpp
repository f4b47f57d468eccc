// Small helpers over the C library. Any thread may call them; a null argument gives a harmless result.
#pragma once

#include "platform/descriptor.hpp"
#include "platform/owned.hpp"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

int drov_util_fclose(std::FILE* file);
using drov_file_t = owned<std::FILE, drov_util_fclose>;

// The command line: set once, before any other thread exists.
int drov_util_set_args(int argc, const char* const* argv);
int drov_util_get_argc();
const char* const* drov_util_get_argv();

// A script can change the current folder. The files that drov writes and removes are found from the one that
// is current at this call, which comes before any other thread exists.
void drov_util_keep_start_folder();

// For a library that opens by name: what leads now to where this path led from that folder.
std::string drov_util_path_from_start_folder(const std::string& path);

// A missing text is "(null)".
const char* drov_util_nullstr(const char* text);
std::string drov_util_strdup(const char* text);

// Reads a number as atoi does, but one that is too large gives the largest instead of any.
int drov_util_atoi(const char* text);

bool drov_util_equal_ignoring_case(std::string_view a, std::string_view b);

// Valid until this thread's next call.
const char* drov_util_strerror(int error);

// Anyone may have planted a link under a name that drov made up, so such a name is never followed.
enum drov_name_origin_t { DROV_NAME_MADE_UP, DROV_NAME_GIVEN };

// Opens with these flags of open(2), and creates the file if need be.
descriptor_t drov_util_open_write(const char* path, int flags, drov_name_origin_t origin);

// The mode is "w", "w+" or "a".
drov_file_t drov_util_fopen_write(const char* path, const char* mode = "w",
                                  drov_name_origin_t origin = DROV_NAME_MADE_UP);

// Neither waits for a FIFO's writer. That is left to drov_util_read, through which the stream reads too.
drov_file_t drov_util_fopen_read(const char* path);
descriptor_t drov_util_open_read(const char* path);
bool drov_util_valid_descriptor(int descriptor);

// As read(2), also for a non-blocking descriptor. It waits for a silent pipe, but fails once a shutdown has
// been requested.
std::ptrdiff_t drov_util_read(int descriptor, void* buffer, std::size_t size);

// One line with its newline (a CR before it is dropped), or the next 1023 characters of a longer one.
// Empty at the end of the file; none, with the last error set, when the read fails.
std::optional<std::string> drov_util_read_line(std::FILE* file);

// Whether the file can be opened for reading.
bool drov_util_file_exists(const char* path);
bool drov_util_directory_exists(const char* path);

// 1 for a regular file, 0 for any other type; with the last error set, -2 for a directory and -1 on failure.
int drov_util_file_type(int descriptor);

// Removes nothing but a regular file: never /dev/null, say.
int drov_util_remove(const char* path);
int drov_util_mkdir(const char* path);

int drov_util_getpid();

// A name that no other process uses. It is the same on every call.
std::optional<std::string> drov_util_get_random_filename(const char* prefix);
