#include "client/core/config.hpp"

#include "client/audio/crossfade.hpp"
#include "client/core/log.hpp"
#include "client/settings/xml_config.hpp"

drov_config_t& drov_config() {
    return immortal<drov_config_t>();
}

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
    config.streams.clear();
    drov_setup_stream_defaults(config);
}

drov_stream_t& drov_setup_stream_defaults(drov_config_t& config) {
    return config.streams.emplace_back();
}

void drov_setup_crossfade(drov_config_t& config, int seconds) {
    if (seconds > 0) {
        config.plugins = {drov_crossfade_plugin(seconds)};
    }
}

void drov_setup_read_config_file(drov_config_t& config, const std::string& name) {
    for (const std::string& path : {name, "etc/" + name}) {
        if (drov_util_file_exists(path.c_str())) {
            if (!drov_xml_parse_config(config, path)) {
                drov_log("%s", drov_log_get_error());
            }
            return;
        }
    }
}

void drov_setup_free_config(drov_config_t& config) {
    drov_log_set_base_directory(std::nullopt); // from now on a ROTATE opens no log
    config.config_file.clear();
    config.playlist.file.clear();
    config.playlist.module.clear();
    config.streams.clear();
}
