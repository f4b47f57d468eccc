#include "client/control/cue_display.hpp"

#include "client/core/util.hpp"

#include <utility>

namespace {

constexpr std::size_t longest_field = 158;

std::string show_record(drov_cue_display_t& display) {
    const auto& field = display.fields;
    const int line = drov_util_atoi(field[DROV_CUE_LINENO].c_str());

    std::string text;
    if (!display.has_shown || line != display.last_line || field[DROV_CUE_PATH] != display.last_file) {
        text += display.has_shown ? "\n\n" : "";
        text += "Playlist line: " + std::to_string(line) + "\n";
        text += "File: \"" + field[DROV_CUE_PATH] + "\"\n";
        text += "Artist: " + field[DROV_CUE_ARTIST] + "\n";
        text += "Title: " + field[DROV_CUE_TITLE] + "\n";
        text += "Size: " + field[DROV_CUE_SIZE] + " bytes, song length: " + field[DROV_CUE_LENGTH] + "\n";
        display.has_shown = true;
        display.last_line = line;
        display.last_file = field[DROV_CUE_PATH];
    }
    return text + "bitrate: " + field[DROV_CUE_BITRATE] + " kbits/s, played " +
           field[DROV_CUE_PERCENT].substr(0, 5) + "%   \r";
}

std::string take_line(drov_cue_display_t& display, std::string line) {
    // An empty line ends the record, except in the artist's place: a title may still follow.
    if (!line.empty() || display.field_count == DROV_CUE_ARTIST) {
        if (display.field_count < DROV_CUE_FIELDS) {
            display.fields[display.field_count++] = std::move(line);
        }
        return {};
    }
    std::string text = display.field_count > DROV_CUE_ARTIST ? show_record(display) : "";
    display.fields = {};
    display.field_count = 0;
    return text;
}

} // namespace

std::string drov_cue_display_feed(drov_cue_display_t& display, std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (byte == '\n') {
            text += take_line(display, std::exchange(display.line, {}));
        } else if (display.line.size() < longest_field) {
            display.line += byte;
        }
    }
    return text;
}
