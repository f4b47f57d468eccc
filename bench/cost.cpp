// Measures drov and the floor side by side, in real time. scripts/bench builds and starts this.
#include "tests/support/audio.hpp"
#include "tests/support/station.hpp"
#include "tests/support/wait.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// Lets every run connect and settle first. The CPU spent up to here is reported on its own and
// kept out of the judged figures.
constexpr std::chrono::seconds start_up{5};
constexpr std::chrono::seconds measured{60};
// 128 kbit/s divided by 8. It turns bytes into seconds of audio, so 8,000 bytes count as 0.5 s; a
// stream at another bitrate would seem to drift.
constexpr double bytes_per_second = 16'000;

struct run_t {
    const char* name;
    std::string file;
    int streams; // 0 for the floor

    // Each run has a station to itself, so the sources and the process figures read from it belong
    // to that run alone.
    station_t station{};
    double start_up_cpu = 0; // seconds
    double cpu = 0;
    double peak_mib = 0;
    double most_ahead = 0; // of real time, in seconds
    double most_behind = 0;
};

// Reads the clock that counts the CPU time of the whole child process since it began. The use over
// a stretch is the difference of two calls, and the process must still be running at both.
double cpu_seconds(const run_t& run) {
    clockid_t clock{};
    timespec time{};
    require(clock_getcpuclockid(run.station.drov->pid(), &clock) == 0 && clock_gettime(clock, &time) == 0,
            "read a CPU clock");
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void start(run_t& run) {
    station_t& station = run.station;
    // The floor goes into the same member as drov would, so that the CPU and memory readings need
    // not tell them apart.
    if (run.streams == 0) {
        station.drov.emplace(words_t{FLOOR_PROGRAM, std::to_string(station.server.port()), run.file});
        return;
    }
    words_t switches;
    for (int i = 0; i < run.streams; ++i) {
        switches = switches + station.stream("/s" + std::to_string(i));
        if (run.file.ends_with(".flac")) {
            switches.emplace_back("-R");
        }
    }
    station.write_playlist({run.file});
    station.start(switches);
}

// A stream is furthest behind just before bytes arrive, and furthest ahead just after.
void measure_pace(run_t& run, double end) {
    const std::vector<source_t> sources = run.station.server.sources();
    // The floor is listed with 0 streams but makes one connection, hence the lower bound of 1.
    require(std::ssize(sources) == std::max(run.streams, 1),
            std::string("keep every stream up: ") + run.name);
    for (source_t source : sources) {
        // A closing arrival without new bytes, so that silence since the last real one counts as
        // lag. The loop works on a copy of the source, which this may change.
        source.arrivals.push_back({end, source.audio.size()});
        double audio = 0;
        for (const arrival_t& arrival : source.arrivals) {
            const double elapsed = arrival.time - source.arrivals[0].time;
            // Uses the audio total from before this arrival, so it must come ahead of the update.
            // With 8,000 bytes in at 0 s and 16,000 at 0.6 s, the second arrival finds the stream
            // 0.6 - 0.5 = 0.1 s behind, then leaves it 1.0 - 0.6 = 0.4 s ahead.
            run.most_behind = std::max(run.most_behind, elapsed - audio);
            audio = static_cast<double>(arrival.total) / bytes_per_second;
            run.most_ahead = std::max(run.most_ahead, audio - elapsed);
        }
    }
}

// A figure equal to its limit is met. A miss is only printed and does not change the exit status.
void judge(const char* what, double figure, double limit) {
    std::printf("%-52s %6.2f  at most %-4g %s\n", what, figure, limit, figure <= limit ? "met" : "MISSED");
}

} // namespace

int main() {
    // Noise makes the codecs work as music does.
    const words_t noisy{"-af", "aeval=val(ch)+0.1*(random(ch)-0.5):c=same"};
    // 90 s outlasts the 65 s of start-up and measuring, as the floor plays its file just once.
    const std::string mp3 = audio_file({.format = "mp3", .seconds = 90, .options = noisy});
    const std::string flac = audio_file({.format = "flac", .seconds = 90, .options = noisy});
    std::array<run_t, 6> runs{{{"floor, MP3 passed on", mp3, 0},
                               {"drov, MP3 passed on", mp3, 1},
                               {"drov, 100 streams passed on", mp3, 100},
                               {"floor, FLAC re-encoded", flac, 0},
                               {"drov, FLAC re-encoded", flac, 1},
                               {"drov, 16 streams re-encoded", flac, 16}}};

    // All six run at the same time, so one pair of waits serves them all.
    std::for_each(runs.begin(), runs.end(), start);
    std::this_thread::sleep_for(start_up);
    for (run_t& run : runs) {
        run.start_up_cpu = cpu_seconds(run);
    }
    std::this_thread::sleep_for(measured);
    for (run_t& run : runs) {
        run.cpu = cpu_seconds(run) - run.start_up_cpu;
        // VmHWM is the largest resident memory since the process began, start-up included, in KiB:
        // 7,168 becomes 7 MiB. It has to be read before the process is stopped.
        run.peak_mib = static_cast<double>(run.station.drov->status_figure("VmHWM")) / 1024;
    }

    std::printf("%-28s %14s %14s %9s %8s %8s\n", "", "CPU ms, first", "CPU ms, next", "peak", "ahead",
                "behind");
    std::printf("%-28s %12ld s %12ld s %9s %8s %8s\n", "", start_up.count(), measured.count(), "MiB", "s",
                "s");
    double worst_pace = 0;
    for (run_t& run : runs) {
        // The end is taken anew for each run, because stopping the earlier ones takes time, and
        // before this run's own stop, whose silence would count as lag.
        measure_pace(run, now());
        run.station.stop();
        worst_pace = std::max({worst_pace, run.most_ahead, run.most_behind});
        std::printf("%-28s %14.1f %14.1f %9.1f %8.2f %8.2f\n", run.name, run.start_up_cpu * 1000,
                    run.cpu * 1000, run.peak_mib, run.most_ahead, run.most_behind);
    }

    // Bound by position, so the names must keep the order of the array above.
    const auto& [mp3_floor, mp3_one, mp3_many, flac_floor, flac_one, flac_many] = runs;
    std::printf("\n");
    judge("MP3 passed on: CPU, times the floor's", mp3_one.cpu / mp3_floor.cpu, 4);
    judge("MP3 passed on: peak MiB", mp3_one.peak_mib, 7);
    judge("FLAC re-encoded: CPU, times the floor's", flac_one.cpu / flac_floor.cpu, 1.2);
    judge("FLAC re-encoded: peak MiB", flac_one.peak_mib, 10);
    // If 100 streams take 500 ms and a single one takes 20 ms, each costs 5 ms, and the figure is
    // 0.25.
    judge("100 streams passed on: CPU of each, times one's", mp3_many.cpu / mp3_many.streams / mp3_one.cpu,
          1);
    judge("16 streams re-encoded: CPU of each, times one's", flac_many.cpu / flac_many.streams / flac_one.cpu,
          1);
    judge("Seconds that any stream was off real time", worst_pace, 0.5);
}
