/*
 * Fills the configuration with its starting values and then lets the first configuration file
 * found change them. The helpers that append a default stream and install the crossfader also
 * serve the XML reader and the command line, so a stream starts out the same wherever it was asked
 * for.
 */
#include "client/settings/defaults.hpp"

#include "build_settings.hpp"
#include "client/audio/crossfade.hpp"
#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/settings/xml_config.hpp"

void drov_setup_config_defaults(drov_config_t& config) {
    config.config_file = "drov.conf";
    config.background = false;
    config.verbose = false;
    config.reencode_any = false;
    drov_log_set_base_directory("/tmp");
    config.playlist.type = DROV_PLAYLIST_BUILTIN;
    config.playlist.randomize = false;
    config.playlist.file = "playlist.txt";
    config.playlist.module = "drov";
    // Leaves exactly one stream, which the first Stream element and the first -m then fill instead
    // of adding another.
    config.streams.clear();
    drov_setup_stream_defaults(config);
}

drov_stream_t& drov_setup_stream_defaults(drov_config_t& config) {
    drov_stream_t& stream = config.streams.emplace_back();
    stream.host = "127.0.0.1";
    stream.port = 8000;
    stream.password = DROV_DEFAULT_PASSWORD;
    stream.protocol = DROV_PROTOCOL_HTTP;
    stream.mount = "/drov";
    stream.name = "Default stream name";
    stream.genre = "Default genre";
    stream.description = "Default description";
    stream.url = DROV_DEFAULT_URL;
    stream.is_public = true;
    stream.reencode = false;
    stream.bitrate = 128;
    stream.samplerate = -1;
    stream.channels = -1;
    return stream;
}

void drov_setup_crossfade(drov_config_t& config, int seconds) {
    if (seconds > 0) {
        // Replaces the whole plugin list, so 5 seconds in the file and -C 3 leave one crossfader,
        // of 3 seconds. -C 0 does not switch off the file's.
        config.plugins = {drov_crossfade_plugin(seconds)};
    }
}

void drov_setup_read_config_file(drov_config_t& config, const std::string& name) {
    for (const std::string& path : {name, "etc/" + name}) {
        if (drov_util_file_exists(path.c_str())) {
            if (!drov_xml_parse_config(config, path)) {
                drov_log("%s", drov_log_get_error());
            }
            // The first file that exists settles the search, even if it could not be parsed.
            return;
        }
    }
}
