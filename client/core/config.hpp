// The settings of a run: the defaults, then the configuration file, then the command line.
// The main thread writes them during start-up; after that only what is marked as run-time state changes.
#pragma once

#include "build_settings.hpp"
#include "client/audio/encoder.hpp"
#include "client/core/plugin.hpp"
#include "client/core/util.hpp"
#include "client/playlist/playlist.hpp"
#include "libbrell/brell.hpp"
#include "platform/owned.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum drov_protocol_t : std::uint8_t {
    DROV_PROTOCOL_ICY = 0,
    DROV_PROTOCOL_XAUDIOCAST = 1,
    DROV_PROTOCOL_HTTP = 2,
};

// One mount point on a server.
struct drov_stream_t {
    // Run-time state, the main thread's.
    owned<brell_t, brell_free> connection;
    std::int64_t next_attempt = 0; // no mount is tried before this second
    int errors = 0;                // failed mounts and sends in a row
    drov_encoder_owner_t encoder;

    std::string host = "127.0.0.1";
    int port = 8000;
    std::string password = DROV_DEFAULT_PASSWORD;
    drov_protocol_t protocol = DROV_PROTOCOL_HTTP;
    std::string mount = "/drov";
    std::optional<std::string> dumpfile;
    std::string name = "Default stream name";
    std::string genre = "Default genre";
    std::string description = "Default description";
    std::string url = DROV_DEFAULT_URL;
    bool is_public = true;
    bool reencode = false;
    int bitrate = 128;   // kbit/s
    int samplerate = -1; // Hz; if not above 0, it becomes the rate that the first encoder chooses
    int channels = -1;   // 1 for mono
};

struct drov_config_t {
    // Atomic, because the control thread may log while they are still being set.
    std::atomic<bool> background{false};
    std::atomic<bool> verbose{false};

    bool reencode_any = false;
    std::string config_file;
    std::optional<std::string> base_directory; // none before the defaults and after the shutdown
    drov_file_t log_file;                      // run-time state, the log's
    std::vector<drov_stream_t> streams;
    drov_playlist_t playlist;
    std::vector<const drov_plugin_t*> plugins;
};

drov_config_t& drov_config();

void drov_setup_config_defaults(drov_config_t& config);

// Appends a stream that has every default.
drov_stream_t& drov_setup_stream_defaults(drov_config_t& config);

// Installs the crossfader, if the seconds are more than 0.
void drov_setup_crossfade(drov_config_t& config, int seconds);

// Looks for the file under its name and then under "etc". It need not exist.
void drov_setup_read_config_file(drov_config_t& config, const std::string& name);

// Releases the streams with their connections, and the texts.
void drov_setup_free_config(drov_config_t& config);
