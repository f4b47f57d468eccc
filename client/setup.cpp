/*
 * Brings the program up and takes it down. Start-up gathers the configuration first, since the pid
 * file, the connections and the later parts are set up from it, then gives each stream a
 * connection and fills that in, and last starts the playlist, the reencoder and the plugins.
 * Shutdown closes the connections, stops those parts, frees the configuration and ends the
 * process, so its callers need no code after it.
 */
#include "client/setup.hpp"

#include "client/audio/reencode.hpp"
#include "client/control/control.hpp"
#include "client/control/cue.hpp"
#include "client/core/config.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"
#include "client/playlist/playlist.hpp"
#include "client/settings/command_line.hpp"
#include "client/settings/defaults.hpp"
#include "libbrell/brell.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

unsigned library_number_of(drov_protocol_t protocol) {
    if (protocol == DROV_PROTOCOL_ICY) {
        return BRELL_PROTOCOL_ICY;
    }
    return protocol == DROV_PROTOCOL_HTTP ? BRELL_PROTOCOL_HTTP : BRELL_PROTOCOL_XAUDIOCAST;
}

// The order gives each source its rank. With 8000 as the default port, 9000 in the file and -p
// 8500, the result is 8500. The pre-scan stands before the reading because -c names the file to
// read.
void drov_setup_configure(drov_config_t& config) {
    const drov_arguments_t arguments(drov_util_get_argv(), drov_util_get_argc());
    drov_setup_config_defaults(config);
    drov_setup_prescan_args(config, arguments);
    drov_setup_read_config_file(config, config.config_file);
    drov_setup_parse_args(config, arguments);
}

void drov_setup_write_pidfile_for(int process) {
    const std::optional<std::string>& directory = drov_config().base_directory;
    if (!directory) {
        drov_log_error("Base directory is invalid");
        return;
    }
    // If the file cannot be opened, nothing is written and start-up goes on.
    if (const drov_file_t file = drov_util_fopen_write((*directory + "/drov.pid").c_str())) {
        std::fprintf(file.get(), "%d", process);
    }
}

void drov_setup_write_pidfile() {
    drov_setup_write_pidfile_for(drov_util_getpid());
}

// A value that the library refuses shows when the stream is mounted.
void configure_connection(const drov_stream_t& stream, const std::string& agent) {
    brell_t* connection = stream.connection.get();
    brell_set_host(connection, stream.host.c_str());
    brell_set_port(connection, stream.port);
    brell_set_password(connection, stream.password.c_str());
    // The same for every stream, whatever the format of the tracks.
    brell_set_format(connection, BRELL_FORMAT_MP3);
    brell_set_protocol(connection, library_number_of(stream.protocol));
    if (stream.dumpfile) {
        brell_set_dumpfile(connection, stream.dumpfile->c_str());
    }
    brell_set_name(connection, stream.name.c_str());
    brell_set_url(connection, stream.url.c_str());
    brell_set_genre(connection, stream.genre.c_str());
    brell_set_description(connection, stream.description.c_str());
    brell_set_audio_info(connection, "bitrate", std::to_string(stream.bitrate).c_str());
    brell_set_public(connection, stream.is_public);
    brell_set_mount(connection, stream.mount.c_str());
    brell_set_agent(connection, agent.c_str());
}

// Reads the values back from the connection, not from the stream, so the log shows what the
// library holds after the setters have run. The password is replaced by fixed asterisks.
void log_connection(const drov_stream_t& stream, int number) {
    const brell_t* connection = stream.connection.get();
    const auto text = [&](auto get) { return drov_util_nullstr(get(connection)); };
    drov_log_debug("Sending following information to libbrell:");
    drov_log_debug("Stream: %d", number);
    drov_log_debug("Host: %s:%d (protocol: %s)", text(brell_get_host), brell_get_port(connection),
                   drov_setup_protocol_name(stream.protocol));
    drov_log_debug("Mount: %s, Password: %s", text(brell_get_mount), "********");
    drov_log_debug("Name: %s\tURL: %s", text(brell_get_name), text(brell_get_url));
    drov_log_debug("Genre: %s\tDesc: %s", text(brell_get_genre), text(brell_get_description));
    drov_log_debug("Bitrate: %s\tPublic: %d", drov_util_nullstr(brell_get_audio_info(connection, "bitrate")),
                   brell_get_public(connection));
    drov_log_debug("Dump file: %s", text(brell_get_dumpfile));
}

void drov_setup_connections(const drov_config_t& config) {
    const std::string agent = std::string("drov/0.4 libbrell/") + brell_version(nullptr, nullptr, nullptr);
    int number = 0;
    for (const drov_stream_t& stream : config.streams) {
        // Needs the connections that drov_setup_initialize made, and must come before the logging,
        // which reads them. Streams are numbered from 0 in the log.
        configure_connection(stream, agent);
        log_connection(stream, number++);
    }
}

} // namespace

void drov_setup_initialize() {
    drov_config_t& config = drov_config();

    brell_init();
    drov_control_init();
    drov_setup_configure(config);
    // Only after the configuration is complete, because both the background setting and the base
    // directory may come from the file or a switch.
    if (config.background) {
        drov_setup_write_pidfile();
    }
    drov_log_open();

    for (drov_stream_t& stream : config.streams) {
        stream.connection.reset(brell_new());
        if (!stream.connection) {
            drov_log("Could not create brell interface");
            drov_setup_shutdown();
        }
    }
    drov_setup_connections(config);

    drov_playlist_init();
    drov_reencode_init();
    // A plugin that fails to start is taken off the list, so drov_setup_shutdown does not stop it
    // either. The program goes on without it.
    std::erase_if(config.plugins, [](const drov_plugin_t* plugin) { return plugin->init() < 0; });
    drov_log_debug("Startup complete\n");
}

// Can be reached from the parsing of the switches, when no connection has been made and the log is
// not yet open, so a step added here must not rely on a finished start-up.
void drov_setup_shutdown() {
    drov_config_t& config = drov_config();

    for (const drov_stream_t& stream : config.streams) {
        brell_close(stream.connection.get());
    }
    for (const drov_plugin_t* plugin : config.plugins) {
        plugin->shutdown();
    }
    drov_reencode_shutdown();
    drov_playlist_shutdown();
    drov_cue_shutdown();
    drov_metadata_shutdown();
    // Only after the loops above, which still read the streams and plugins from it.
    drov_setup_free_config(config);

    std::fputs("Drov Exiting...", stdout);
    drov_log_close();
    brell_shutdown();
    // The status is 1 for every caller, also when the playlist has simply run out.
    std::exit(1);
}
