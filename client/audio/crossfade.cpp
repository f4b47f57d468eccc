#include "client/audio/crossfade.hpp"

#include "client/core/log.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int rate_before_first_track = 44'100;
constexpr std::int64_t longest_ring = INT32_MAX;
constexpr std::int64_t shortest_faded_seconds = 10;

struct ring_t {
    std::unique_ptr<std::int16_t[]> left;
    std::unique_ptr<std::int16_t[]> right;
    std::size_t length = 0;
    int rate = 0;
    std::size_t position = 0; // where the next sample goes; in a full ring, also the oldest
    std::size_t fill = 0;
};

struct drov_crossfade_state_t {
    int fade_seconds = 0;
    const drov_input_t* input = nullptr; // the track whose chunks are coming
    ring_t ring;
    std::size_t fade = 0; // samples still to mix, never more than the ring holds
    bool no_fade = false; // the next track starts none
};

drov_crossfade_state_t& state() {
    return immortal<drov_crossfade_state_t>();
}

bool allocate_ring(ring_t& ring, int rate) {
    const std::int64_t length = std::int64_t{state().fade_seconds} * rate;
    if (length > longest_ring) {
        return false;
    }
    ring.left = try_new_array<std::int16_t>(length);
    ring.right = try_new_array<std::int16_t>(length);
    ring.length = length;
    ring.rate = rate;
    return ring.left && ring.right;
}

// By the nearest sample. A failure leaves the ring as it was.
bool drov_crossfade_resample(int rate) {
    ring_t& old = state().ring;
    ring_t ring;
    if (!allocate_ring(ring, rate)) {
        return false;
    }
    const std::size_t oldest = old.position + old.length - old.fill;
    ring.fill = old.fill * rate / old.rate;
    ring.position = ring.fill % ring.length;
    for (std::size_t i = 0; i < ring.fill; ++i) {
        const std::size_t nearest = std::min((i * old.rate + rate / 2) / rate, old.fill - 1);
        ring.left[i] = old.left[(oldest + nearest) % old.length];
        ring.right[i] = old.right[(oldest + nearest) % old.length];
    }
    // A fade that is under way keeps its weight, and is left at least the sample with which it ends.
    state().fade = (state().fade * rate + old.rate - 1) / old.rate;
    old = std::move(ring);
    return true;
}

// The next stretch of the ring, of at most `count` samples, which the position then passes.
drov_pcm_t advance(ring_t& ring, std::size_t count) {
    count = std::min(count, ring.length - ring.position);
    const drov_pcm_t stretch{{&ring.left[ring.position], count}, {&ring.right[ring.position], count}};
    ring.position = (ring.position + count) % ring.length;
    return stretch;
}

// Mixes the old track into the start of the chunk, and answers how far.
std::size_t mix(drov_crossfade_state_t& fader, drov_pcm_t chunk) {
    std::size_t i = 0;
    for (; i < chunk.size() && fader.fade > 0; ++i) {
        const auto old_weight =
            static_cast<float>(static_cast<double>(fader.fade) / static_cast<double>(fader.ring.length));
        const double new_weight = 1.0F - old_weight;
        const auto blend = [&](std::int16_t fresh, double old) {
            return static_cast<std::int16_t>(fresh * new_weight + old * old_weight);
        };
        const drov_pcm_t old = advance(fader.ring, 1);
        chunk.left[i] = blend(chunk.left[i], old.left[0]);
        chunk.right[i] = blend(chunk.right[i], old.right[0]);
        if (--fader.fade == 0) {
            fader.ring.fill = 0;
        }
    }
    return i;
}

int drov_crossfade_process(drov_pcm_t chunk) {
    drov_crossfade_state_t& fader = state();
    ring_t& ring = fader.ring;
    if (fader.input->samplerate != ring.rate) { // chained and joined files change it as they go
        drov_crossfade_resample(fader.input->samplerate);
    }
    if (ring.fill < ring.length) {
        fader.fade = 0;
    }
    std::size_t given_back = mix(fader, chunk);

    // The rest changes places with the ring's samples, which count only once the ring is full.
    for (drov_pcm_t rest = chunk.from(given_back); rest.size() > 0;) {
        const bool is_full = ring.fill == ring.length;
        const drov_pcm_t stretch =
            advance(ring, is_full ? rest.size() : std::min(rest.size(), ring.length - ring.fill));
        for (const auto channel : {&drov_pcm_t::left, &drov_pcm_t::right}) {
            std::swap_ranges((stretch.*channel).begin(), (stretch.*channel).end(), (rest.*channel).begin());
            if (is_full) {
                std::memmove(&(chunk.*channel)[given_back], (rest.*channel).data(),
                             (stretch.*channel).size_bytes());
            }
        }
        (is_full ? given_back : ring.fill) += stretch.size();
        rest = rest.from(stretch.size());
    }
    return static_cast<int>(given_back);
}

void drov_crossfade_new_track(const drov_input_t& input) {
    drov_crossfade_state_t& fader = state();
    fader.input = &input;
    if (input.samplerate != fader.ring.rate && !drov_crossfade_resample(input.samplerate)) {
        fader.no_fade = true;
    }
    if (std::exchange(fader.no_fade, false)) {
        return;
    }
    if (input.filesize != 0 && input.bitrate != 0) {
        const std::int64_t seconds = input.filesize / (input.bitrate * std::int64_t{128});
        if (seconds < shortest_faded_seconds || seconds <= std::int64_t{2} * fader.fade_seconds) {
            drov_log_debug("crossfade: not fading short track of %" PRId64 " secs", seconds);
            fader.no_fade = true;
            return;
        }
    }
    if (fader.fade == 0) { // one that is under way has used up a part of the ring, and runs on
        fader.fade = fader.ring.length;
    }
}

void drov_crossfade_shutdown() {
    state() = {.fade_seconds = state().fade_seconds, .ring = {}};
    drov_log_debug("Crossfader shutting down");
}

int drov_crossfade_init() {
    if (!allocate_ring(state().ring, rate_before_first_track)) {
        drov_log_error("Crossfader could not allocate memory");
        drov_crossfade_shutdown();
        return -1;
    }
    drov_log_debug("Crossfading %d seconds between tracks", state().fade_seconds);
    return 0;
}

constexpr drov_plugin_t crossfader{"crossfade", drov_crossfade_init, drov_crossfade_new_track,
                                   drov_crossfade_process, drov_crossfade_shutdown};

} // namespace

const drov_plugin_t* drov_crossfade_plugin(int seconds) {
    state().fade_seconds = seconds;
    return &crossfader;
}
