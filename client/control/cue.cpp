#include "client/control/cue.hpp"

#include "client/control/control.hpp"
#include "client/core/config.hpp"
#include "client/core/file_names.hpp"
#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace {

using field_t = std::array<char, DROV_LONGEST_SONG_TEXT + 1>;

int current_lineno = 0;

double drov_util_percent(std::int64_t bytes_read, std::int64_t size) {
    return size == 0 ? 0.0 : static_cast<double>(bytes_read) / static_cast<double>(size) * 100.0;
}

const char* drov_util_song_length(int bitrate, std::int64_t size, field_t& text) {
    constexpr std::int64_t bytes_per_kilobit = 125;
    const std::int64_t seconds = bitrate == 0 ? 0 : size / (bitrate * bytes_per_kilobit);
    std::snprintf(text.data(), text.size(), "%" PRId64 ":%" PRId64 ":%" PRId64 ":%" PRId64, seconds / 86400,
                  seconds % 86400 / 3600, seconds % 3600 / 60, seconds % 60);
    return text.data();
}

// A tag must neither add lines to the text nor drive the terminal that shows it.
const char* without_controls(field_t& field) {
    const auto is_control = [](unsigned char letter) { return letter < ' ' || letter == '\x7F'; };
    std::replace_if(field.data(), field.data() + std::strlen(field.data()), is_control, ' ');
    return field.data();
}

// Made on first use. Null when there is to be no file.
const drov_filename_t* drov_cue_get_filename() {
    auto& name = immortal<std::optional<drov_filename_t>>();
    if (!name) {
        const std::optional<std::string>& directory = drov_config().base_directory;
        if (!directory) {
            drov_log_error("Base directory is invalid");
            return nullptr;
        }
        name = drov_control_get_filename(*directory, DROV_FILE_CUE);
    }
    return name->path == "nul" ? nullptr : &*name;
}

// In place: emptying the file first would show readers nothing, and cost the disk far more.
void write_cue_file(const drov_filename_t& name, std::string_view text) {
    const descriptor_t file = drov_util_open_write(name.path.c_str(), O_WRONLY | O_NONBLOCK, name.origin);
    if (!file) {
        drov_log("Could not open cuefile [%s] for writing, cuefile not updated!", name.path.c_str());
        return;
    }
    if (descriptor_write_all(file.get(), text) && lseek(file.get(), 0, SEEK_END) > std::ssize(text)) {
        [[maybe_unused]] const int result = ftruncate(file.get(), std::ssize(text));
    }
}

} // namespace

void drov_cue_set_lineno(int lineno) {
    current_lineno = lineno;
}

void drov_cue_update(const drov_input_t& input) {
    field_t path;
    field_t length;
    field_t artist;
    field_t title;
    path[std::string_view(input.path).copy(path.data(), path.size() - 1)] = '\0';
    drov_metadata_get(artist, title);

    std::array<char, DROV_LONGEST_CUE_TEXT + 1> buffer;
    const int size = std::snprintf(buffer.data(), buffer.size(), "%s\n%" PRId64 "\n%d\n%s\n%f\n%d\n%s\n%s\n",
                                   without_controls(path), input.filesize, input.bitrate,
                                   drov_util_song_length(input.bitrate, input.filesize, length),
                                   drov_util_percent(input.bytes_read, input.filesize), current_lineno,
                                   without_controls(artist), without_controls(title));
    const std::string_view text(buffer.data(), std::min<std::size_t>(size, DROV_LONGEST_CUE_TEXT));

    drov_control_publish_cue(text);
    if (const drov_filename_t* name = drov_cue_get_filename()) {
        write_cue_file(*name, text);
    }
}

void drov_cue_shutdown() {
    if (const drov_filename_t* name = drov_cue_get_filename()) {
        drov_util_remove(name->path.c_str());
    }
}
