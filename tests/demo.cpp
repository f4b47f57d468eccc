// A station to listen to: drov playing to the tests' server. scripts/demo builds and starts this.
#include "tests/support/audio.hpp"
#include "tests/support/station.hpp"
#include "tests/support/wait.hpp"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

// Set by the signal handler and polled by is_over in main, which does the actual stopping.
std::atomic<bool> is_interrupted{false};

// Long enough to be faded, which drov judges by size and bitrate: so the Vorbis track gets a constant one.
words_t sample_tracks() {
    const auto chord = [](const char* format, std::vector<int> tones, int rate, const char* title,
                          const words_t& options) {
        const words_t gentle{"-af", "tremolo=f=2:d=0.6,volume=0.4"};
        return audio_file(
            {format, std::move(tones), 14, rate, tagged("The Test Tones", title) + gentle + options});
    };
    // The tones bear out the titles: 392/262 is about 3/2, 440/349 about 5/4, 392/294 is 4/3 and
    // 523/262 about 2.
    return {chord("mp3", {262, 392}, 44100, "A Fifth in MP3", {"-id3v2_version", "3"}),
            chord("ogg", {349, 440}, 48000, "A Third in Ogg Vorbis", {"-b:a", "128k", "-minrate", "128k"}),
            chord("flac", {294, 392}, 96000, "A Fourth in FLAC", {}),
            chord("m4a", {262, 523}, 44100, "An Octave in AAC", {})};
}

struct request_t {
    // Infinity sets no time limit: the demo then runs until a signal comes or drov ends.
    double seconds = INFINITY;
    // Left empty, it makes main play the sample tracks.
    words_t files;
};

[[noreturn]] void refuse(const std::string& mistake) {
    std::fprintf(stderr, "%s\nusage: scripts/demo [--seconds N] [FILE…]\n", mistake.c_str());
    std::exit(2);
}

request_t parse(const words_t& arguments) {
    request_t request;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--seconds") {
            // The increment consumes the value as well. A missing value counts as 0, and atof
            // answers 0 for text without a number, so both are refused below. The negated test
            // also catches "nan", which compares false with everything.
            request.seconds = ++i < arguments.size() ? std::atof(arguments[i].c_str()) : 0;
            if (!(request.seconds > 0)) {
                refuse("--seconds needs a number above 0");
            }
        } else if (std::error_code ignored; std::filesystem::exists(arguments[i], ignored)) {
            request.files.push_back(std::filesystem::absolute(arguments[i]));
        } else {
            refuse("No such option or file: " + arguments[i]);
        }
    }
    return request;
}

// Shows drov's line for each track that it could not play, the first time round.
void show_failures(const std::string& output, std::set<std::string>& shown) {
    std::istringstream lines(output);
    // A last line without its newline sets eof and is left out, as drov may still be writing it.
    // The next call gets the output from its beginning again and then finds the line complete; the
    // set keeps the earlier ones from being printed twice.
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        const bool is_failure = line.starts_with("Error opening ") || line.starts_with("Encountered error ");
        if (is_failure && shown.insert(line).second) {
            std::printf("%s\n", line.c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const request_t request = parse({argv + 1, argv + argc});
    const words_t tracks = request.files.empty() ? sample_tracks() : request.files;
    // Line buffering lets each line appear at once even when the output goes into a pipe. It has
    // to be set before anything is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, [](int) { is_interrupted = true; });
    }

    // The first title comes before the mount, and again after it.
    std::atomic<bool> is_on_air{false};
    // The callback refers to is_on_air, which is declared first and so outlives the station. A
    // title that comes too early is not stored in last, so its repetition after the mount is still
    // printed.
    station_t station(
        {.keeps_history = false, .on_update = [&, last = std::string()](const update_t& update) mutable {
             if (is_on_air && update.song != last) {
                 std::printf("Now playing: %s\n", (last = update.song).c_str());
             }
         }});
    station.write_playlist(tracks);
    station.start({"-R", "-H", "44100", "-C", "3", "-n", "drov demo"});

    std::set<std::string> failures;
    // Each poll also prints the new failures, so they appear while the demo waits.
    const auto is_over = [&] {
        show_failures(station.drov->output(), failures);
        return is_interrupted || station.drov->has_ended();
    };
    // The wait can end through a login or through is_over, so the second question decides whether
    // there is anything to listen to.
    if (wait_until([&] { return station.server.totals().logins > 0 || is_over(); }) && !is_over()) {
        const char* id = station.id.text().c_str();
        const std::string drov = std::filesystem::proximate(DROV_PROGRAM, ".").lexically_normal();
        // A shell looks up a name without a slash in PATH only. So "drov" is shown as "./drov",
        // while "build/drov" stays as it is.
        const char* here = drov.find('/') == std::string::npos ? "./" : "";
        std::printf("Listen at  http://127.0.0.1:%d/drov\n", station.server.port());
        std::printf("Skip with  %s%s /id %s /skip\n", here, drov.c_str(), id);
        std::printf("Watch with %s%s /id %s /cue\n", here, drov.c_str(), id);
        std::printf("A browser opened at once needs some seconds to start. Ctrl-C ends the demo.\n");
        is_on_air = true;
        wait_until(is_over, request.seconds);
    }

    // Decided before stop(), while an ended drov still means that it ended on its own. A signal or
    // the end of the given seconds counts as success.
    const bool has_ended_by_itself = station.drov->has_ended() && !is_interrupted;
    station.stop();
    if (has_ended_by_itself) {
        std::fprintf(stderr, "drov has ended:\n%s\n%s", station.drov->output().c_str(),
                     station.drov->errors().c_str());
    }
    return has_ended_by_itself ? 1 : 0;
}
