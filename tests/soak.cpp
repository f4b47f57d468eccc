// Months of a station's life in a few minutes: short tracks of every format with broken files among them,
// a server that keeps hanging up, and a stream of commands. scripts/soak builds and starts this.
#include "tests/support/audio.hpp"
#include "tests/support/station.hpp"
#include "tests/support/wait.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <future>
#include <vector>

namespace {

constexpr std::size_t settling_tracks = 100;
constexpr std::size_t all_tracks = settling_tracks + 2000;
constexpr std::size_t all_hang_ups = 200;
constexpr double longest_run_seconds = 1800;

// The allocator keeps a little more or less, depending on which threads happened to meet.
constexpr long memory_tolerance_kib = 512;

struct usage_t {
    long memory_kib = LONG_MAX;
    long descriptors = LONG_MAX;
    long threads = LONG_MAX;
};

// Over a few seconds, since tracks and title updates come and go all the time. Of the descriptors it takes
// the median: the least would depend on catching the moment between two tracks or two mounts.
usage_t resting_usage(const child_t& drov) {
    usage_t usage;
    std::vector<std::size_t> descriptors;
    const auto sample = [&] {
        usage.memory_kib = std::min(usage.memory_kib, drov.status_figure("VmRSS"));
        usage.threads = std::min(usage.threads, drov.status_figure("Threads"));
        descriptors.push_back(count_entries("/proc/" + std::to_string(drov.pid()) + "/fd"));
        return false;
    };
    wait_until(sample, 8); // well over twice the 2 s that drov pauses when both streams have been hung up
    std::sort(descriptors.begin(), descriptors.end());
    usage.descriptors = static_cast<long>(descriptors[descriptors.size() / 2]);
    return usage;
}

words_t mixed_library(const scratch_folder_t& folder) {
    words_t entries{"missing", "."};
    for (const char* format : {"mp3", "ogg", "flac", "m4a", "mp2"}) {
        const std::string name = format;
        const std::string file = audio_bytes({name, {440, 880}, 0.1, 44100, tagged("Artist", name)});
        const std::string other = audio_bytes({name, {600}, 0.1, 32000});
        const std::size_t middle = file.size() / 2;
        entries =
            entries +
            words_t{folder.write(name, file), folder.write("cut." + name, file.substr(0, middle)),
                    folder.write("other." + name, name == "ogg" ? other + file : other),
                    folder.write("damaged." + name, std::string(file).replace(middle, 99, random_bytes(99)))};
    }
    return entries;
}

struct soak_t {
    station_t station{{.keeps_history = false}};
    std::size_t tracks = 0;
    std::size_t hang_ups = 0;
    std::size_t commands = 0;

    // One disturbance for every few tracks. False when drov has left the air.
    bool run_until(std::size_t wanted_tracks, std::size_t wanted_hang_ups) {
        constexpr std::array words{"/skip", "/now", "/skip", "/now", "/rotate", "/skip", "/now"};
        for (const double deadline = now() + longest_run_seconds;
             tracks < wanted_tracks || hang_ups < wanted_hang_ups;) {
            if (!station.says("\nPlaying ", tracks + 4) || now() > deadline) {
                return false;
            }
            tracks = count_of(station.drov->output(), "\nPlaying ");
            hang_ups += station.server.hang_up(hang_ups % 2 == 0 ? "/a" : "/b") ? 1 : 0;
            const char* word = words[commands++ % words.size()];
            if (child_t command(station.command(word)); command.wait() != 0) {
                std::printf("%s ended with %d: %s\n", word, command.wait(), command.output().c_str());
                return false;
            }
        }
        return true;
    }

    bool run(const char* name, const words_t& switches) {
        station.start(switches + station.stream("/a") + words_t{"-R"} + station.stream("/b") +
                      words_t{"-R", "-b", "48", "-N", "1"});
        bool is_on_air = run_until(settling_tracks, 0);
        const usage_t before = resting_usage(*station.drov);
        is_on_air = is_on_air && run_until(all_tracks, all_hang_ups);
        const usage_t after = resting_usage(*station.drov);
        const std::size_t sent = station.server.totals().audio_bytes;
        is_on_air = is_on_air && wait_until([&] { return station.server.totals().audio_bytes > sent; });

        const std::string output = station.drov->output();
        const bool has_passed = is_on_air && station.stop() == 1 && station.drov->errors().empty() &&
                                after.memory_kib <= before.memory_kib + memory_tolerance_kib &&
                                after.descriptors <= before.descriptors && after.threads <= before.threads;
        std::printf("%s: %s\n  %zu tracks, %zu entries refused, %zu hang-ups, %zu commands\n"
                    "  memory %ld -> %ld KiB, descriptors %ld -> %ld, threads %ld -> %ld\n%s",
                    name, has_passed ? "passed" : "FAILED", tracks, count_of(output, "\nError opening"),
                    hang_ups, commands, before.memory_kib, after.memory_kib, before.descriptors,
                    after.descriptors, before.threads, after.threads, station.drov->errors().c_str());
        if (!is_on_air) {
            std::printf("%s\n",
                        output.substr(output.size() - std::min<std::size_t>(output.size(), 2000)).c_str());
        }
        return has_passed;
    }
};

} // namespace

int main() {
    const scratch_folder_t library;
    const words_t entries = mixed_library(library);
    soak_t listed;
    soak_t scripted;
    listed.station.write_playlist(entries);
    scripted.station.write_playlist(entries);

    std::future<bool> first = std::async([&] {
        return listed.run("playlist file, crossfaded", {"-C", "1"});
    });
    const bool second = scripted.run("REXX script", {"-S", "rexx", "-M", DROV_EXAMPLES "/drov"});
    return first.get() && second ? 0 : 1;
}
