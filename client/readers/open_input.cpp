/*
 * Opens a file or standard input, reads its first bytes once, and shows them to one reader after
 * another until one does not decline. The descriptor then stands behind the header, and a pipe
 * cannot go back, so a reader that streams has to take the start from those bytes. They lie on the
 * stack of the opening function and are gone when it returns.
 */
#include "client/readers/open_input.hpp"

#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/readers/flac_reader.hpp"
#include "client/readers/mp3_reader.hpp"
#include "client/readers/mp4_reader.hpp"
#include "client/readers/vorbis_reader.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// FLAC goes first: its probe looks at the header bytes only, so a refusal leaves the input intact.
constexpr std::array readers{drov_flac_open, drov_mp4_open, drov_mp3_open, drov_vorbis_open};

descriptor_t open_descriptor(const drov_input_t& input) {
    if (drov_input_is_stdin(input)) {
        drov_log_debug("Reading audio from stdin");
        // A duplicate, so that closing `input.fd` leaves standard input itself open.
        return descriptor_t{fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)};
    }
    return drov_util_open_read(input.path);
}

// Empty, with the last error set, when there is nothing to read.
drov_bytes_t read_header(const drov_input_t& input, drov_buffer_t buffer) {
    std::size_t length = 0;
    // A pipe may give 1,000 bytes now and more later, so a short read does not end the header.
    // Only the end of the input does, and a short file thus gives a short header.
    while (length < buffer.size()) {
        const std::ptrdiff_t count = drov_input_read_some(input, buffer.subspan(length));
        if (count < 0 || (count == 0 && length == 0)) {
            drov_log_error("Error reading header: %s",
                           count < 0 ? drov_util_strerror(errno) : "Input is empty");
            return {};
        }
        if (count == 0) {
            break;
        }
        length += count;
    }
    return buffer.first(length);
}

} // namespace

int drov_stream_open_input(drov_input_t& input) {
    input.fd = open_descriptor(input);
    if (!input.fd) {
        drov_log_error("Error opening: %s", drov_util_strerror(errno));
        return -1;
    }
    // A pipe cannot seek and keeps `filesize` at 0, which makes the MP4 reader decline.
    if (const off_t size = lseek(input.fd.get(), 0, SEEK_END); size >= 0) {
        input.filesize = size;
        lseek(input.fd.get(), 0, SEEK_SET);
    }

    std::array<std::uint8_t, DROV_CHUNK_SIZE> buffer{};
    const drov_bytes_t header = read_header(input, buffer);
    if (header.empty()) {
        return -1;
    }
    for (const auto open_reader : readers) {
        if (const drov_probe_t answer = open_reader(input, header); answer != DROV_PROBE_NOT_MINE) {
            return answer == DROV_PROBE_TAKEN && drov_input_check_samplerate(input) ? 0 : -1;
        }
    }
    drov_log_error("Not MP3, Ogg Vorbis, FLAC or MP4/AAC audio");
    return -1;
}
