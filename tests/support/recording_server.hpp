// A streaming server on loopback for tests and the demo. It takes the three kinds of source login (ICY on
// the next port) and metadata updates, keeps what came and when, relays audio to listeners, and misbehaves
// on request. It shares no code with libbrell, whose work it judges. Any thread may call it.
#pragma once

#include "platform/descriptor.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How the logins that come from now on are treated.
struct server_rules_t {
    std::optional<std::string> answer{}; // in place of the protocol's acceptance; empty for a mute server
    std::size_t piece_size = 0;          // gives the answer in pieces, some milliseconds apart
    bool hangs_up = false;               // after the answer
    bool reads = true;                   // applies at once, to every source
};

struct arrival_t {
    double time;       // as now() gives it
    std::size_t total; // bytes of audio so far
};

struct source_t {
    std::string login;
    std::string mount; // empty for ICY
    std::uint16_t port = 0;
    std::string audio{};
    std::vector<arrival_t> arrivals{};
    bool is_open = true;
};

struct update_t {
    std::string request;
    std::string mount;
    std::string song;
};

struct server_totals_t {
    std::size_t logins = 0;
    std::size_t updates = 0;
    std::size_t audio_bytes = 0;
};

struct server_options_t {
    bool keeps_history = true; // without it, only the totals grow
    std::function<void(const update_t&)> on_update{};
};

// A socket on a free loopback port, which refuses connections until somebody listens on it.
descriptor_t bind_loopback(std::uint16_t& port);

class recording_server_t {
public:
    explicit recording_server_t(server_options_t options = {});
    recording_server_t(const recording_server_t&) = delete;
    ~recording_server_t();

    std::uint16_t port() const { return port_; }

    void follow(const server_rules_t& rules);

    // Whether a source was on that mount.
    bool hang_up(const std::string& mount);

    std::vector<source_t> sources() const;
    std::vector<update_t> updates() const;
    server_totals_t totals() const;

    // All that was sent to a mount, over all of its connections.
    std::string audio(const std::string& mount = "/drov") const;
    std::size_t times_told(const std::string& song) const;
    bool has_open_source() const;

private:
    enum class role_t { unknown, source, listener, done };

    struct peer_t {
        descriptor_t socket;
        std::uint16_t port;
        role_t role = role_t::unknown;
        std::string received{}; // the request; later a source's newest audio, a head start for listeners
        std::string mount{};
        std::string unsent{};
        server_rules_t rules{};
        source_t* record = nullptr;
    };

    void serve();
    void exchange(peer_t& peer, bool is_readable);
    void take_request(peer_t& peer);
    void take_login(peer_t& peer, const std::string& login);
    void take_listener(peer_t& peer, const std::string& mount);
    void take_audio(peer_t& peer, const std::string& audio);

    server_options_t options_;
    std::uint16_t port_ = 0;
    std::array<descriptor_t, 2> listeners_;

    mutable std::mutex lock_;
    server_rules_t rules_;
    std::list<peer_t> peers_;
    std::list<source_t> sources_;
    std::vector<update_t> updates_;
    server_totals_t totals_;

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
