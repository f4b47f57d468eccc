#include "client/core/config.hpp"

#include "client/core/log.hpp"

drov_config_t& drov_config() {
    return immortal<drov_config_t>();
}

const char* drov_setup_protocol_name(drov_protocol_t protocol) {
    if (protocol == DROV_PROTOCOL_ICY) {
        return "icy";
    }
    return protocol == DROV_PROTOCOL_HTTP ? "http" : "xaudiocast";
}

void drov_setup_free_config(drov_config_t& config) {
    drov_log_set_base_directory(std::nullopt); // from now on a ROTATE opens no log
    config.config_file.clear();
    config.playlist.file.clear();
    config.playlist.module.clear();
    config.streams.clear();
}
