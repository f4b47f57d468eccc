/*
 * Keeps the texts of the current song under one lock and sends them to the streams from separate
 * threads. The main thread sets the texts; an update later picks one text from them, or from the
 * playlist, and sends it to the configured streams in turn. A count of unfinished updates, raised
 * before a thread is created and lowered as its last act, lets the shutdown wait for them. The
 * streams must stay alive until that wait is over.
 */
#include "client/playlist/metadata.hpp"

#include "client/core/bytes.hpp"
#include "client/core/config.hpp"
#include "client/core/log.hpp"
#include "client/playlist/playlist.hpp"
#include "libbrell/brell.hpp"
#include "platform/clock.hpp"
#include "platform/owned.hpp"
#include "platform/thread.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

constexpr unsigned update_delay_ms = 500;
constexpr std::size_t update_stack_size = 32'768;

// Guards the song. Nothing outside this module is called while it is held.
std::mutex drov_metadata_lock;

struct song_t {
    std::string artist;
    std::string title;
    std::string filename;
    int running_updates = 0;
    std::condition_variable update_ended;
};

std::atomic<bool> is_shutting_down{false};

song_t& song() {
    return immortal<song_t>();
}

// The result is a view into the argument, so it must be copied before the argument goes away.
std::string_view usable_part(std::string_view text) {
    return drov_text_until_zero(text.substr(0, DROV_LONGEST_SONG_TEXT));
}

void count_updates(int change) {
    const std::lock_guard guard(drov_metadata_lock);
    song().running_updates += change;
    song().update_ended.notify_all();
}

std::string song_text() {
    // Asked before the lock is taken: the playlist has its own lock, which a silent pipe can keep
    // for long.
    if (std::optional<std::string> from_playlist = drov_playlist_get_metadata()) {
        return std::move(*from_playlist);
    }
    const std::lock_guard guard(drov_metadata_lock);
    // An artist without a title is not used; the filename is sent instead.
    if (song().title.empty()) {
        return song().filename;
    }
    // The joined text is cut again: an artist of 1000 bytes and a title of 500 make 1503, of which
    // 1023 stay, so 20 bytes of the title are sent.
    return song().artist.empty() ? song().title
                                 : std::string(usable_part(song().artist + " - " + song().title));
}

void send_update() {
    // Read after any delay, so a song set in the meantime is the one that is sent.
    const std::string text = song_text();
    const owned<brell_metadata_t, brell_metadata_free> dictionary{brell_metadata_new()};
    if (!dictionary) {
        drov_log_error("Error allocating metadata structure");
        return;
    }
    if (brell_metadata_add(dictionary.get(), "song", text.c_str()) != BRELL_ERROR_NONE) {
        drov_log_error("Error adding info to metadata structure");
        return;
    }
    for (const drov_stream_t& stream : drov_config().streams) {
        if (brell_metadata_update(stream.connection.get(), dictionary.get()) == BRELL_ERROR_NONE) {
            drov_log_debug("Updated metadata on %s to: %s", stream.mount.c_str(), text.c_str());
            continue;
        }
        drov_log_error("Updating metadata on %s failed.", stream.mount.c_str());
        if (is_shutting_down) {
            return; // a dead server would hold the shutdown ten seconds for every stream
        }
    }
}

template <drov_update_time_t when>
void drov_metadata_update_thread(void* /*argument*/) {
    if (when == DROV_UPDATE_DELAYED) {
        DosSleep(update_delay_ms);
    }
    send_update();
    count_updates(-1);
}

} // namespace

void drov_metadata_set(std::string_view artist, std::string_view title) {
    const std::lock_guard guard(drov_metadata_lock);
    song().artist = usable_part(artist);
    song().title = usable_part(title);
}

void drov_metadata_set_filename(const char* path) {
    // Cleaned before locking, because the cleaning writes to the log. A null or empty path clears
    // the name of the track before.
    std::string cleaned = path && path[0] != '\0' ? drov_metadata_clean_filename(path).value_or("") : "";
    const std::lock_guard guard(drov_metadata_lock);
    song().filename = std::move(cleaned);
}

std::optional<std::string> drov_metadata_clean_filename(const char* path) {
    if (!path) {
        drov_log("ERROR: Polluted strings sent to filename cleanup.");
        return std::nullopt;
    }
    std::string_view name = path;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    // "/music/a.b/Song.mix.ogg" becomes "Song.mix.ogg" here and "Song.mix" below.
    name = usable_part(name.substr(name.rfind('/') + 1));
    std::string cleaned(name.substr(0, name.rfind('.')));
    drov_log_debug("Filename cleaned up from [%s] to [%s]", path, cleaned.c_str());
    return cleaned;
}

void drov_metadata_get(std::span<char> artist, std::span<char> title) {
    const std::lock_guard guard(drov_metadata_lock);
    // One place is kept for the zero: "Abba" in a span of 4 becomes "Abb". Both spans need at
    // least one element, or the size less one would wrap.
    artist[song().artist.copy(artist.data(), artist.size() - 1)] = '\0';
    title[song().title.copy(title.data(), title.size() - 1)] = '\0';
}

void drov_metadata_update(drov_update_time_t when) {
    auto* body = drov_metadata_update_thread<DROV_UPDATE_NOW>;
    if (when == DROV_UPDATE_DELAYED) {
        drov_log_debug("Delaying metadata update...");
        body = drov_metadata_update_thread<DROV_UPDATE_DELAYED>;
    }
    // Counted before the thread exists; otherwise a shutdown could see zero while an update is
    // about to start.
    count_updates(+1);
    dos_thread_id_t thread = 0;
    if (DosCreateThread(thread, body, nullptr, CREATE_READY, update_stack_size) != NO_ERROR) {
        drov_log_debug("Metadata update failed: fork");
        // No thread will lower the count now, and the shutdown would wait for ever.
        count_updates(-1);
    }
}

void drov_metadata_shutdown() {
    // Set before the wait, so that an update whose server fails gives up the streams that are
    // left.
    is_shutting_down = true;
    std::unique_lock guard(drov_metadata_lock);
    // Waiting releases the lock, which the updates need to lower the count.
    song().update_ended.wait(guard, [] { return song().running_updates == 0; });
}
