// The names of the log and the cue file.
#pragma once

#include "client/core/util.hpp"

#include <string>

// The values of /id, /lf and /cf, each empty if not given. Set once, before any other thread exists.
void drov_control_set_filenames(const std::string& id, const std::string& logfile,
                                const std::string& cuefile);

enum drov_file_kind_t { DROV_FILE_CUE = 0, DROV_FILE_LOG = 1 };

struct drov_filename_t {
    std::string path;
    drov_name_origin_t origin;
};

// The name given with /lf or /cf, or else one made of the directory and the id. Any thread.
drov_filename_t drov_control_get_filename(const std::string& base_directory, drov_file_kind_t kind);
