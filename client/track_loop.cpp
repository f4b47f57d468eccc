/*
 * Plays the playlist track by track until it gives no more names, too many tracks in a row have
 * failed or a shutdown is requested. Each name is announced to the cue and metadata parts before
 * its track is opened and sent to the streams. The loop ends by shutting the program down, so it
 * never returns to its caller.
 */
#include "client/track_loop.hpp"

#include "client/control/cue.hpp"
#include "client/core/input.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/playlist/metadata.hpp"
#include "client/playlist/playlist.hpp"
#include "client/readers/open_input.hpp"
#include "client/send_loop.hpp"
#include "platform/process.hpp"

#include <algorithm>
#include <string>

namespace {

constexpr int most_failures_in_a_row = 10;

// Whether the track played to its end or was skipped.
bool play_track(drov_config_t& config, const char* path) {
    drov_input_t input;
    input.path = path;
    if (drov_stream_open_input(input) < 0) {
        drov_log("Error opening %s: %s", path, drov_log_get_error());
        return false;
    }
    const auto reencodes = [](const drov_stream_t& stream) { return stream.reencode; };
    // Without a read function the input can serve only streams that reencode. One stream that does
    // not is enough to refuse the track for all of them.
    if (!input.read && !std::all_of(config.streams.begin(), config.streams.end(), reencodes)) {
        drov_log("Cannot play %s without reencoding", path);
        return false;
    }
    if (drov_stream_play(config, input) < 0) {
        drov_log("Encountered error while transfering %s: %s", path, drov_log_get_error());
        return false;
    }
    return true;
}

} // namespace

void drov_stream_loop(drov_config_t& config) {
    for (int failures = 0;;) {
        drov_setup_shutdown_if_requested();

        // No value and an empty name are treated alike: both end the loop.
        const std::string path = drov_playlist_get_next().value_or("");
        if (path.empty()) {
            drov_setup_shutdown_if_requested(); // which ends the playlist's waiting
            drov_log("Playlist file name is empty, shutting down.");
            break;
        }
        drov_cue_set_lineno(drov_playlist_get_lineno());
        // Emptied first, so that the last track's metadata does not stay with the new file name.
        drov_metadata_set({}, {});
        drov_metadata_set_filename(path.c_str());

        if (failures > most_failures_in_a_row) {
            drov_log("Exiting after 10 consecutive errors.");
            break;
        }
        // A played or skipped track sets the count back to 0, so only unbroken failures add up.
        failures = play_track(config, path.c_str()) ? 0 : failures + 1;
        process_release_memory(); // or the largest track so far would set our size for months
    }
    drov_setup_shutdown();
}
