/*
 * Serves one playlist entry per request from an open stream, which is kept in a single state
 * together with the file's time and the count of entries served. Starting up opens the file and,
 * if asked, puts a shuffled copy in place of the stream. A request first decides whether the file
 * must be opened again; if so, the count tells how many entries to skip. At the end of the stream,
 * count and position return to the start together. The state has no lock of its own, so calls must
 * come one at a time.
 */
#include "client/playlist/builtin.hpp"

#include "client/core/config.hpp"
#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"
#include "platform/owned.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using timestamp_t = std::pair<std::time_t, long>; // seconds and nanoseconds

struct builtin_t {
    drov_file_t stream;   // the playlist file, or its shuffled copy
    timestamp_t modified; // of the file, when it was opened
    int lineno = 0;       // entries served since the last rewind; blank lines do not count
};

builtin_t& state() {
    return immortal<builtin_t>();
}

// None for a FIFO, which every line that is written to it would make seem changed.
std::optional<timestamp_t> modification_time(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return timestamp_t{status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

// The next line that is not blank, without its newline. Empty at the end of the file, none after an error.
std::optional<std::string> read_entry(std::FILE* stream) {
    for (;;) {
        std::optional<std::string> line = drov_util_read_line(stream);
        if (line && line->ends_with('\n')) {
            line->pop_back();
        }
        // A blank line goes round again, because an empty text is what tells the callers that the
        // file has ended. A last line without a newline is still returned, although the end has
        // been reached.
        if (!line || !line->empty() || std::feof(stream)) {
            return line;
        }
    }
}

// The count must fall with the position, or a later reopening would skip entries that were not
// served yet.
void rewind_playlist() {
    drov_log_debug("Reached end of playlist, rewinding");
    state().lineno = 0;
    std::rewind(state().stream.get());
}

bool drov_playlist_builtin_open(const drov_playlist_t& playlist) {
    if (playlist.file.empty()) {
        drov_log_error("Playlist file is not set!");
        return false;
    }
    // Taken first, so that a change in between is seen at the next track.
    state().modified = modification_time(playlist.file).value_or(state().modified);
    // A failed opening leaves no stream, which makes the next request try again.
    state().stream = drov_util_fopen_read(playlist.file.c_str());
    if (!state().stream) {
        drov_log_error("Could not open playlist file: %s", playlist.file.c_str());
        return false;
    }
    return true;
}

bool drov_playlist_builtin_skip_lines(int count, std::FILE* stream) {
    // An error and the end of the file both stop the skipping; the caller tells them apart with
    // feof.
    while (count > 0 && !read_entry(stream).value_or("").empty()) {
        --count;
    }
    return count == 0;
}

bool drov_playlist_builtin_reopen(const drov_playlist_t& playlist) {
    drov_log_debug("Reopening playlist file");
    if (!drov_playlist_builtin_open(playlist)) {
        return false;
    }
    // With 3 entries served, playing goes on at the fourth of the changed file. If that has only
    // 2, the skipping stops at its end and playing starts over from the first.
    if (drov_playlist_builtin_skip_lines(state().lineno, state().stream.get())) {
        return true;
    }
    if (!std::feof(state().stream.get())) {
        drov_log_error("Error seeking in playlist file");
        return false;
    }
    rewind_playlist();
    return true;
}

// Whether the whole of it was written.
bool drov_playlist_shuffle_file(std::FILE* input, std::FILE* output) {
    constexpr unsigned draws = 32768;

    // Blank lines are shuffled too.
    std::vector<std::string> lines;
    for (std::optional<std::string> line;
         (line = drov_util_read_line(input)) && !(line->empty() && std::feof(input));) {
        // The last line may lack its newline, and would run into its neighbour once it is moved.
        lines.push_back(line->ends_with('\n') ? *line : *line + '\n');
    }

    std::srand(drov_util_getpid());
    for (std::size_t k = lines.size(); k >= 2; --k) {
        // Scales the draw to an index over the whole list: with 5 lines, a draw of 20000 gives
        // 20000 * 5 / 32768 = 3. A draw is at most 32767, so the index stays below the size.
        std::swap(lines[std::rand() % draws * lines.size() / draws], lines[k - 1]);
    }
    for (; !lines.empty(); lines.pop_back()) {
        std::fputs(lines.back().c_str(), output);
    }
    return std::fflush(output) == 0 && !std::ferror(output);
}

// A failure leaves the playlist in file order.
void drov_playlist_builtin_shuffle() {
    const std::optional<std::string>& directory = drov_config().base_directory;
    if (!directory) {
        drov_log_error("Base directory is invalid");
        return;
    }
    const std::string path = *directory + "/" + drov_util_get_random_filename("playlist").value_or("");
    drov_file_t copy = drov_util_fopen_write(path.c_str(), "w+");
    if (copy) {
        // The open stream keeps the data readable without its name, and nothing is left on the
        // disk once it is closed.
        drov_util_remove(path.c_str());
    }
    if (copy && drov_playlist_shuffle_file(state().stream.get(), copy.get())) {
        state().stream = std::move(copy);
    } else {
        drov_log("Error writing randomized playlist file: %s", path.c_str());
    }
    // Shuffling reads the playlist to its end and leaves the copy at its end, so whichever is kept
    // must go back to the start.
    std::rewind(state().stream.get());
}

std::optional<std::string> drov_playlist_builtin_get_next() {
    const drov_playlist_t& playlist = drov_config().playlist;
    // A missing time compares as earlier than any other, so a pipe or a vanished file keeps its
    // open stream.
    const bool is_stale =
        !state().stream || (!playlist.randomize && modification_time(playlist.file) > state().modified);
    if (is_stale && !drov_playlist_builtin_reopen(playlist)) {
        return std::nullopt;
    }

    std::optional<std::string> entry = read_entry(state().stream.get());
    // Empty means the end was reached. Only one rewind is tried: a second empty answer means that
    // there are no entries, and trying on would never finish.
    if (entry && entry->empty()) {
        rewind_playlist();
        entry = read_entry(state().stream.get());
    }
    if (entry && entry->empty()) {
        drov_log_error("Unreadable or empty playlist");
        return std::nullopt;
    }
    if (entry) {
        ++state().lineno;
        drov_log_debug("Builtin playlist handler serving: %s", entry->c_str());
    }
    return entry;
}

int drov_playlist_builtin_get_lineno() {
    return state().lineno;
}

void drov_playlist_builtin_shutdown() {
    state().stream.reset();
}

} // namespace

int drov_playlist_builtin_init(drov_playlist_t& playlist) {
    drov_log_debug("Initializing builting playlist handler...");
    playlist.get_next = drov_playlist_builtin_get_next;
    // Null makes the song text fall back to the title or filename set for the track.
    playlist.get_metadata = nullptr;
    playlist.get_lineno = drov_playlist_builtin_get_lineno;
    playlist.shutdown = drov_playlist_builtin_shutdown;

    if (!drov_playlist_builtin_open(playlist)) {
        drov_log("Could not find a valid playlist file.");
        drov_setup_shutdown();
    }
    if (playlist.randomize) {
        drov_log_debug("Randomizing playlist...");
        drov_playlist_builtin_shuffle();
    }
    state().lineno = 0;
    return 1;
}
