// Decoded audio: signed 16-bit samples, one buffer for each channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Whoever fills these fills both: mono audio stands in the left and the right buffer alike.
struct drov_pcm_t {
    std::span<std::int16_t> left;
    std::span<std::int16_t> right;

    std::size_t size() const { return left.size(); }
    drov_pcm_t first(std::size_t count) const { return {left.first(count), right.first(count)}; }
    drov_pcm_t from(std::size_t offset) const { return {left.subspan(offset), right.subspan(offset)}; }
};

// The size of the send loop's buffers, in samples per channel.
constexpr std::size_t DROV_PCM_SAMPLES = 184'320;

// Takes the first two channels of as many interleaved frames as there are and fit, and answers how many.
inline std::size_t drov_pcm_deinterleave(std::span<const std::int16_t> samples, std::size_t channels,
                                         drov_pcm_t pcm) {
    std::size_t count = 0;
    for (; count < pcm.size() && samples.size() >= channels; ++count, samples = samples.subspan(channels)) {
        pcm.left[count] = samples[0];
        pcm.right[count] = samples[channels > 1 ? 1 : 0];
    }
    return count;
}
