#include "client/playlist/playlist.hpp"

#include "client/core/config.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/playlist/builtin.hpp"
#include "client/playlist/rexx.hpp"

#include <array>
#include <atomic>
#include <mutex>

namespace {

struct module_t {
    const char* name;
    int (*init)(drov_playlist_t& playlist); // null for a language that drov does not embed
};

// In the order of drov_playlist_type_t.
constexpr std::array<module_t, 4> modules{{
    {"builtin", drov_playlist_builtin_init},
    {"python", nullptr},
    {"perl", nullptr},
    {"rexx", drov_playlist_rexx_init},
}};

// Held from reading a slot until its function has returned.
std::mutex playlist_lock;

bool is_initialised = false; // the main thread's

// Only a script is reloaded. This is known without the lock, which a playlist that is a silent pipe keeps.
std::atomic<bool> is_scripted{false};

drov_playlist_t& playlist() {
    return drov_config().playlist;
}

int init_module() {
    const std::lock_guard guard(playlist_lock);
    playlist().reload = nullptr;
    is_scripted = playlist().type == DROV_PLAYLIST_REXX;
    if (playlist().type >= modules.size()) {
        drov_log_error("Unknown playlist module!");
        return -1;
    }
    const module_t& chosen = modules[playlist().type];
    if (!chosen.init) {
        drov_log_error("This binary has no support for embedded %s", chosen.name);
        return -1;
    }
    return chosen.init(playlist());
}

} // namespace

drov_playlist_type_t drov_playlist_type(std::string_view name) {
    for (std::size_t type = 0; type < modules.size(); ++type) {
        if (name == modules[type].name) {
            return static_cast<drov_playlist_type_t>(type);
        }
    }
    return DROV_PLAYLIST_BUILTIN;
}

int drov_playlist_init() {
    drov_log_debug("Initializing playlist handler...");
    const int result = init_module();
    if (result < 0) {
        drov_log("Initialization of playlist handler failed. [%s]", drov_log_get_error());
        drov_setup_shutdown();
    }
    is_initialised = true;
    return result;
}

void drov_playlist_shutdown() {
    // Tested before the lock, which is still held when a module ends the program from within its init.
    if (is_initialised) {
        const std::lock_guard guard(playlist_lock);
        playlist().reload = nullptr; // a ROTATE that comes now must not start anything again
        playlist().shutdown();
    }
}

std::optional<std::string> drov_playlist_get_next() {
    const std::lock_guard guard(playlist_lock);
    return playlist().get_next();
}

std::optional<std::string> drov_playlist_get_metadata() {
    const std::lock_guard guard(playlist_lock);
    return playlist().get_metadata ? std::optional(playlist().get_metadata()) : std::nullopt;
}

int drov_playlist_get_lineno() {
    const std::lock_guard guard(playlist_lock);
    return playlist().get_lineno ? playlist().get_lineno() : 0;
}

int drov_playlist_reload() {
    if (!is_scripted) {
        return 0;
    }
    const std::lock_guard guard(playlist_lock);
    return playlist().reload ? playlist().reload() : 0;
}
