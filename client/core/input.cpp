/*
 * Wraps the reads of a track's descriptor so that each is also a safe point for the shutdown, and
 * bounds the sample rate.
 */
#include "client/core/input.hpp"

#include "client/core/log.hpp"
#include "client/core/requests.hpp"
#include "client/core/util.hpp"

#include <string_view>
#include <unistd.h>

namespace {

constexpr int lowest_samplerate = 1000;
constexpr int highest_samplerate = 768'000;

} // namespace

bool drov_input_is_stdin(const drov_input_t& input) {
    return std::string_view(input.path) == "-";
}

std::ptrdiff_t drov_input_read_some(const drov_input_t& input, drov_buffer_t buffer) {
    const std::ptrdiff_t count = drov_util_read(input.fd.get(), buffer.data(), buffer.size());
    // A requested shutdown makes the read above fail, so checking afterwards ends the program here
    // instead of reporting a read error.
    drov_setup_shutdown_if_requested();
    return count;
}

std::ptrdiff_t drov_input_read_at(const drov_input_t& input, std::int64_t offset, drov_buffer_t buffer) {
    // Checked first, because pread does not look for a shutdown request itself.
    drov_setup_shutdown_if_requested();
    return retry_interrupted([&] { return pread(input.fd.get(), buffer.data(), buffer.size(), offset); });
}

bool drov_input_check_samplerate(const drov_input_t& input) {
    // Both limits are accepted: 1000 passes, 999 does not.
    if (input.samplerate < lowest_samplerate || input.samplerate > highest_samplerate) {
        drov_log_error("Unsupported sample rate of %d Hz", input.samplerate);
        return false;
    }
    return true;
}
