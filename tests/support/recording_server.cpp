/*
 * Plays a streaming server on loopback and records what its clients send. One thread does all the
 * socket work in rounds: it polls, serves each connection once and then accepts new ones. A
 * connection's first complete request makes it a source, a listener or an update that is closed at
 * once. Audio from a source is recorded and queued for the listeners on its mount. The state is
 * guarded by lock_, which the thread gives up only around the poll, so the public methods get
 * their turn there, and on_update is called with the lock held.
 */
#include "tests/support/recording_server.hpp"

#include "tests/support/files.hpp"
#include "tests/support/wait.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <utility>

namespace {

// Also the pace of sending, as each connection sends at most one piece in a round.
constexpr int tick_ms = 5;
constexpr std::size_t largest_piece = std::size_t{32} * 1024;
constexpr std::size_t head_start = 200'000; // a browser plays nothing until it has about this much
constexpr std::size_t longest_backlog = std::size_t{1024} * 1024; // a listener further behind is dropped

// Counts from 0: word 1 of "GET /live HTTP/1.0" is "/live". Past the end the last word is
// returned, because a failed read leaves it in place.
std::string word_of(const std::string& text, int index) {
    std::istringstream words(text);
    std::string word;
    while (index-- >= 0) {
        words >> word;
    }
    return word;
}

std::string query_value(const std::string& uri, const std::string& key) {
    // The key must follow an ampersand, so a first parameter right after the question mark is not
    // found.
    const std::size_t at = uri.find("&" + key + "=");
    std::string value;
    for (std::size_t i = at + key.size() + 2; at != std::string::npos && i < uri.size() && uri[i] != '&';
         ++i) {
        if (uri[i] == '%') {
            value += static_cast<char>(std::strtol(uri.substr(i + 1, 2).c_str(), nullptr, 16));
            // Together with the loop's own step this passes the percent sign and both digits, so
            // "A%20B" becomes "A B".
            i += 2;
        } else {
            value += uri[i];
        }
    }
    return value;
}

// The length up to and including the blank line, or 0 while that has not arrived. Lines may end in
// LF or CRLF: "OK\r\n\r\n" gives 6. As npos is the largest value, min picks whichever ending was
// found.
std::size_t request_length(const std::string& received) {
    const std::size_t at = std::min(received.find("\n\n"), received.find("\n\r\n"));
    return at == std::string::npos ? 0 : received.find('\n', at + 1) + 1;
}

} // namespace

// Port 0 lets the kernel choose, and getsockname reports the choice through `port`. On failure the
// descriptor is empty and `port` keeps its value.
descriptor_t bind_loopback(std::uint16_t& port) {
    descriptor_t bound{socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(bound.get(), generic, length) != 0 || getsockname(bound.get(), generic, &length) != 0) {
        return {};
    }
    port = ntohs(address.sin_port);
    return bound;
}

recording_server_t::recording_server_t(server_options_t options) : options_(std::move(options)) {
    // The kernel picks the first port, and the one after it may be taken, so both are drawn again
    // until both are bound.
    for (int tries = 0; !listeners_[0] || !listeners_[1]; ++tries) {
        require(tries < 1000, "find two free ports in a row");
        port_ = 0;
        listeners_[0] = bind_loopback(port_);
        std::uint16_t next = port_ + 1;
        listeners_[1] = bind_loopback(next);
    }
    for (const descriptor_t& listener : listeners_) {
        // Listening starts before the thread does, so a client can connect as soon as the
        // constructor returns.
        require(listen(listener.get(), SOMAXCONN) == 0, "listen on loopback");
    }
    thread_ = std::thread([this] { serve(); });
}

recording_server_t::~recording_server_t() {
    // The thread looks at this once a round, and the poll's timeout keeps it from sleeping past
    // it.
    stopping_ = true;
    thread_.join();
}

void recording_server_t::follow(const server_rules_t& rules) {
    const std::lock_guard guard(lock_);
    // A source copies the rules when it logs in, so later changes do not reach it, except `reads`,
    // which is looked up anew in each round.
    rules_ = rules;
}

bool recording_server_t::hang_up(const std::string& mount) {
    const std::lock_guard guard(lock_);
    bool found = false;
    for (peer_t& peer : peers_) {
        if (peer.role == role_t::source && peer.mount == mount) {
            // Only marks the connection. The server's thread closes it and clears the record's
            // is_open in its next round, so has_open_source may stay true for a moment.
            peer.role = role_t::done;
            found = true;
        }
    }
    return found;
}

std::vector<source_t> recording_server_t::sources() const {
    const std::lock_guard guard(lock_);
    // Copies, as the thread goes on changing the originals once the lock is released.
    return {sources_.begin(), sources_.end()};
}

std::vector<update_t> recording_server_t::updates() const {
    const std::lock_guard guard(lock_);
    return updates_;
}

server_totals_t recording_server_t::totals() const {
    const std::lock_guard guard(lock_);
    return totals_;
}

std::string recording_server_t::audio(const std::string& mount) const {
    const std::lock_guard guard(lock_);
    std::string all;
    // Joins the audio of successive logins on the same mount, in the order they came.
    for (const source_t& source : sources_) {
        if (source.mount == mount) {
            all += source.audio;
        }
    }
    return all;
}

std::size_t recording_server_t::times_told(const std::string& song) const {
    const std::lock_guard guard(lock_);
    return std::count_if(updates_.begin(), updates_.end(),
                         [&](const update_t& told) { return told.song == song; });
}

bool recording_server_t::has_open_source() const {
    const std::lock_guard guard(lock_);
    return std::any_of(sources_.begin(), sources_.end(),
                       [](const source_t& source) { return source.is_open; });
}

void recording_server_t::serve() {
    while (!stopping_) {
        std::vector<pollfd> watched;
        std::unique_lock guard(lock_);
        for (const peer_t& peer : peers_) {
            const bool reads = peer.role != role_t::source || rules_.reads;
            // poll skips a negative descriptor and reports no events for it. The entry must stay,
            // as events are matched to peers by position. A source left unread fills the socket
            // buffers until its sender stalls.
            watched.push_back({reads ? peer.socket.get() : -1, POLLIN, 0});
        }
        for (const descriptor_t& listener : listeners_) {
            watched.push_back({listener.get(), POLLIN, 0});
        }
        guard.unlock();
        poll(watched.data(), watched.size(), tick_ms);
        guard.lock();

        // The entries stand in the order of peers_, then the listeners. This still holds after the
        // unlocked poll, because no other thread adds or removes peers.
        auto event = watched.begin();
        for (peer_t& peer : peers_) {
            // Called even without an event, since queued data has to go out too.
            exchange(peer, event++->revents != 0);
            if (peer.role == role_t::done && peer.record) {
                peer.record->is_open = false;
            }
        }
        // Removal waits until the loop is over, because take_listener and take_audio walk the same
        // list from inside it.
        peers_.remove_if([](const peer_t& peer) { return peer.role == role_t::done; });

        // The remaining entries are the listening sockets, for port_ and the port after it. The
        // number kept with each peer later tells take_request which kind of login to expect.
        for (std::uint16_t port = port_; event != watched.end(); ++event, ++port) {
            while (descriptor_t socket{accept4(event->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)}) {
                const int on = 1; // or the pieces of an answer would be gathered again
                setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                peers_.push_back({std::move(socket), port});
            }
        }
    }
}

void recording_server_t::exchange(peer_t& peer, bool is_readable) {
    // Hang-ups and errors count as readable too; recv then returns 0 or -1, and either leaves
    // `bytes` empty and ends the peer. What a listener sends after its request is dropped.
    if (is_readable) {
        std::string bytes(largest_piece, '\0');
        bytes.resize(std::max<ssize_t>(recv(peer.socket.get(), bytes.data(), bytes.size(), 0), 0));
        if (bytes.empty()) {
            peer.role = role_t::done;
        } else if (peer.role == role_t::unknown) {
            peer.received += bytes;
            take_request(peer);
        } else if (peer.role == role_t::source) {
            take_audio(peer, bytes);
        }
    }
    if (!peer.unsent.empty()) {
        const std::string piece =
            peer.unsent.substr(0, peer.rules.piece_size ? peer.rules.piece_size : largest_piece);
        // Only what the socket accepted is removed. A full socket gives -1, taken as 0, and the
        // same piece is tried again next round.
        peer.unsent.erase(
            0, std::max<ssize_t>(send(peer.socket.get(), piece.data(), piece.size(), MSG_NOSIGNAL), 0));
    }
    // Hanging up waits until the whole answer is out.
    if ((peer.unsent.empty() && peer.rules.hangs_up) || peer.unsent.size() > longest_backlog) {
        peer.role = role_t::done;
    }
}

void recording_server_t::take_request(peer_t& peer) {
    const std::size_t length = request_length(peer.received);
    // The peer keeps its role and its bytes until the rest of the request comes.
    if (length == 0) {
        return;
    }
    const std::string request = peer.received.substr(0, length);
    const std::string uri = word_of(request, 1);
    // What is left after a source's login is already audio.
    peer.received.erase(0, length);

    // On the second port any request is a login; on the first, only one that starts with SOURCE.
    if (peer.port != port_ || request.starts_with("SOURCE ")) {
        take_login(peer, request);
    } else if (uri.starts_with("/admin")) {
        const update_t update{request, query_value(uri, "mount"), query_value(uri, "song")};
        ++totals_.updates;
        if (options_.keeps_history) {
            updates_.push_back(update);
        }
        if (options_.on_update) {
            options_.on_update(update);
        }
        // An update gets no answer, only the closed connection.
        peer.role = role_t::done;
    } else {
        take_listener(peer, uri);
    }
}

void recording_server_t::take_login(peer_t& peer, const std::string& login) {
    const char* acceptance = "OK2\r\nicy-caps:11\r\n\r\n";
    if (peer.port == port_) {
        // Two forms are told apart by their third word: "SOURCE /live HTTP/1.0" has the mount as
        // word 1, while "SOURCE word /live" has it as word 2. A login on the second port leaves
        // the mount empty.
        const bool is_http = word_of(login, 2) == "HTTP/1.0";
        acceptance = is_http ? "HTTP/1.0 200 OK\r\n\r\n" : "OK\n\n";
        peer.mount = word_of(login, is_http ? 1 : 2);
    }
    peer.role = role_t::source;
    peer.rules = rules_;
    // An answer set in the rules replaces the usual one, even if it is empty.
    peer.unsent = rules_.answer.value_or(acceptance);
    ++totals_.logins;
    if (options_.keeps_history) {
        // The peer keeps a pointer into sources_, so that container must not move its elements
        // when it grows.
        peer.record = &sources_.emplace_back(source_t{login, peer.mount, peer.port});
    }
    if (!peer.received.empty()) {
        // `received` is emptied first, because take_audio appends the same bytes to it, now as the
        // store for new listeners.
        take_audio(peer, std::exchange(peer.received, {}));
    }
}

void recording_server_t::take_listener(peer_t& peer, const std::string& mount) {
    const auto source = std::find_if(peers_.begin(), peers_.end(), [&](const peer_t& other) {
        return other.role == role_t::source && other.mount == mount;
    });
    peer.role = role_t::listener;
    if (source == peers_.end()) {
        peer.unsent = "HTTP/1.0 404 Not Found\r\n\r\n";
        // Takes effect in exchange, once the 404 has been sent.
        peer.rules.hangs_up = true;
        return;
    }
    peer.mount = mount;
    // A new listener starts with the source's latest audio and then gets each piece as it arrives.
    peer.unsent =
        "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nCache-Control: no-cache\r\n\r\n" + source->received;
}

void recording_server_t::take_audio(peer_t& peer, const std::string& audio) {
    totals_.audio_bytes += audio.size();
    if (peer.record) {
        peer.record->audio += audio;
        // The length is noted after appending, so an arrival tells how much audio there was
        // including its own piece.
        peer.record->arrivals.push_back({now(), peer.record->audio.size()});
    }
    peer.received += audio;
    // Keeps the newest head_start bytes: of 210,000 the first 10,000 go, and a shorter store loses
    // nothing.
    peer.received.erase(0, peer.received.size() - std::min(peer.received.size(), head_start));
    for (peer_t& other : peers_) {
        if (other.role == role_t::listener && other.mount == peer.mount) {
            other.unsent += audio;
        }
    }
}
