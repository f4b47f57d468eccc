#include "client/core/file_names.hpp"

#include "platform/owned.hpp"

#include <string_view>

namespace {

struct names_t {
    std::string id;
    std::string logfile;
    std::string cuefile;
};

// An id must not lead out of the directory, nor two ids to one file.
std::string without_slashes(std::string_view id) {
    std::string name;
    for (const char letter : id) {
        if (letter == '/' || letter == '%') {
            name += letter == '/' ? "%2f" : "%25";
        } else {
            name += letter;
        }
    }
    return name;
}

} // namespace

void drov_control_set_filenames(const std::string& id, const std::string& logfile,
                                const std::string& cuefile) {
    immortal<names_t>() = {id, logfile, cuefile};
}

drov_filename_t drov_control_get_filename(const std::string& base_directory, drov_file_kind_t kind) {
    const names_t& names = immortal<names_t>();
    if (const std::string& given = kind == DROV_FILE_LOG ? names.logfile : names.cuefile; !given.empty()) {
        return {given, DROV_NAME_GIVEN};
    }
    const std::string stem = names.id.empty() ? "drov" : "drov-" + without_slashes(names.id);
    return {base_directory + "/" + stem + (kind == DROV_FILE_LOG ? ".log" : ".cue"), DROV_NAME_MADE_UP};
}
