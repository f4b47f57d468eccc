// Opens the bytes as a track and plays them through the decoder, the crossfader and an encoder.
#include "client/audio/mp3_header.hpp"
#include "client/audio/reencode.hpp"
#include "client/core/config.hpp"
#include "client/core/input.hpp"
#include "client/playlist/metadata.hpp"
#include "client/readers/open_input.hpp"
#include "client/settings/defaults.hpp"
#include "fuzz/fuzzer.hpp"
#include "platform/descriptor.hpp"
#include "tests/support/ogg_pages.hpp"

#include <algorithm>
#include <array>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t pipe_capacity = 65'536;
constexpr int most_chunks = 300;

// An odd number of bytes comes through a pipe, which cannot seek.
descriptor_t serve(const std::string& bytes) {
    if (bytes.size() % 2 == 0 || bytes.size() > pipe_capacity) {
        descriptor_t file{memfd_create("track", 0)};
        check(descriptor_write_all(file.get(), bytes));
        return file;
    }
    std::array<int, 2> ends{};
    check(pipe(ends.data()) == 0 && descriptor_write_all(descriptor_t{ends[1]}.get(), bytes));
    return descriptor_t{ends[0]};
}

int read_samples(drov_input_t& input, drov_pcm_t pcm, bool& goes_on) {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> chunk{};
    const int count = input.read ? input.read(input, chunk) : input.readpcm(input, pcm);
    goes_on = count > 0;
    if (!input.read || !goes_on) {
        return count;
    }
    const drov_bytes_t frames = drov_bytes_t(chunk).first(count);
    const drov_mp3_run_t run = drov_mp3_run_at(frames);
    check(run.length == frames.size() && run.first.layer == 3 && run.first.samplerate == input.samplerate);
    return drov_reencode_decode(frames, pcm);
}

void play(drov_input_t& input, drov_stream_t& stream, const drov_plugin_t& crossfader) {
    static std::vector<std::int16_t> left(DROV_PCM_SAMPLES);
    static std::vector<std::int16_t> right(DROV_PCM_SAMPLES);
    const drov_pcm_t pcm{left, right};

    drov_reencode_reset(input);
    crossfader.new_track(input);
    bool goes_on = true;
    for (int chunk = 0; chunk < most_chunks && goes_on; ++chunk) {
        const int samples = read_samples(input, pcm, goes_on);
        check(samples <= static_cast<int>(DROV_PCM_SAMPLES));
        if (samples > 0) {
            // Encoding is slow and says little about the input, so it gets 20 ms of every eighth chunk.
            const std::size_t some = chunk % 8 == 0 ? std::min(samples, input.samplerate / 50) : 0;
            std::vector<std::uint8_t> mp3(drov_reencode_output_size(stream, some) + 7200);
            check(drov_reencode_encode(stream, pcm.first(some), mp3) >= 0);
            check(crossfader.process(pcm.first(samples)) <= samples);
        }
    }
}

} // namespace

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The encoder and the crossfader last from track to track, as they do on the air.
    drov_config_t& config = drov_config();
    if (config.streams.empty()) {
        config.background = true;
        drov_setup_stream_defaults(config).reencode = true;
        config.streams[0].samplerate = 44100;
        drov_setup_crossfade(config, 1);
        config.plugins[0]->init();
    }

    const descriptor_t track = serve(with_ogg_checksums({data, data + size}));
    const std::string path = "/proc/self/fd/" + std::to_string(track.get());
    drov_input_t input;
    input.path = path.c_str();
    if (drov_stream_open_input(input) == 0) {
        play(input, config.streams[0], *config.plugins[0]);
    }
    drov_metadata_shutdown();
    return 0;
}
