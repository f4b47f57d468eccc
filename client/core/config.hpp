// The settings of a run: the records that settings/ fills in.
// The main thread writes them during start-up; after that only what is marked as run-time state changes.
#pragma once

#include "client/core/playlist_record.hpp"
#include "client/core/plugin.hpp"
#include "client/core/util.hpp"
#include "libbrell/brell.hpp"
#include "platform/owned.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum drov_protocol_t : std::uint8_t {
    DROV_PROTOCOL_ICY = 0,
    DROV_PROTOCOL_XAUDIOCAST = 1,
    DROV_PROTOCOL_HTTP = 2,
};

// Any other number means xaudiocast.
const char* drov_setup_protocol_name(drov_protocol_t protocol);

struct drov_encoder_t;

// One mount point on a server.
struct drov_stream_t {
    // Run-time state, the main thread's.
    owned<brell_t, brell_free> connection;
    std::int64_t next_attempt = 0;           // no mount is tried before this second
    int errors = 0;                          // failed mounts and sends in a row
    std::shared_ptr<drov_encoder_t> encoder; // its only owner, but one that need not know the type

    std::string host;
    int port = 0;
    std::string password;
    drov_protocol_t protocol{};
    std::string mount;
    std::optional<std::string> dumpfile;
    std::string name;
    std::string genre;
    std::string description;
    std::string url;
    bool is_public = false;
    bool reencode = false;
    int bitrate = 0;    // kbit/s
    int samplerate = 0; // Hz; if not above 0, it becomes the rate that the first encoder chooses
    int channels = 0;   // 1 for mono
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

// Releases the streams with their connections, and the texts.
void drov_setup_free_config(drov_config_t& config);
