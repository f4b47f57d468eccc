// The control channel: the '/' switches, and the thread through which a second invocation reaches us.
#pragma once

#include "client/core/util.hpp"

#include <string>
#include <string_view>

// A command line with a client command is carried out here, and the process ends.
// Any other makes this process the instance of its id, or ends it if that exists already.
void drov_control_init();

enum drov_file_kind_t { DROV_FILE_CUE = 0, DROV_FILE_LOG = 1 };

struct drov_filename_t {
    std::string path;
    drov_name_origin_t origin;
};

// The name given with /lf or /cf, or else one made of the directory and the id. Any thread.
drov_filename_t drov_control_get_filename(const std::string& base_directory, drov_file_kind_t kind);

// Offers the text to whoever watches. It only copies, and never waits for the pipe.
void drov_control_publish_cue(std::string_view text);
