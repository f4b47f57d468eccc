/*
 * Recognizes MPEG audio and serves it either as raw bytes or decoded. Opening copies the probed
 * bytes into a prebuffer, skips to the first believable frame, and shortens the file size to drop
 * an incomplete frame or trailing bytes. The checks look ahead in the prebuffer without consuming,
 * so the first read starts exactly at that frame, even on a pipe. Reads empty the prebuffer before
 * they turn to the descriptor, and decoding goes through the same read function.
 */
#include "client/mp3_reader.hpp"

#include "client/decode/reencode.hpp"
#include "client/id3.hpp"
#include "client/log.hpp"
#include "client/mp3_header.hpp"
#include "client/util.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <optional>

namespace {

// Bytes that were read ahead, so that input which cannot seek works too. The input's `bytes_read` counts
// a byte when it is consumed, not when it is read.
struct drov_mp3_prebuffer_t {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> buffer;
    // A part of `buffer`, not a copy. The record must therefore stay where it is: a copied span
    // would still point into the old buffer.
    drov_buffer_t unread;
};

// accept_candidate looks at a whole frame and the header behind it: at most 2881 + 4 = 2885 bytes,
// which fit into the 4096.
static_assert(DROV_MP3_LONGEST_FRAME + DROV_MP3_HEADER_SIZE <= DROV_CHUNK_SIZE);

drov_mp3_prebuffer_t& prebuffer_of(const drov_input_t& input) {
    return *static_cast<drov_mp3_prebuffer_t*>(input.data);
}

drov_bytes_t unread(const drov_input_t& input) {
    return prebuffer_of(input).unread;
}

void consume(drov_input_t& input, std::size_t count) {
    // The count must not exceed what is unread.
    prebuffer_of(input).unread = prebuffer_of(input).unread.subspan(count);
    input.bytes_read += static_cast<std::int64_t>(count);
}

// Reads on from the descriptor, but not into what has been cut off the end.
std::ptrdiff_t read_ahead(const drov_input_t& input, drov_buffer_t buffer) {
    if (input.filesize != 0) {
        // The descriptor is ahead of `bytes_read` by the unread bytes. With a size of 10000, 6000
        // consumed and 1000 unread, 3000 are left, so a buffer of 4096 is cut to 3000. An unknown
        // size sets no limit.
        const std::int64_t left = input.filesize - input.bytes_read - std::ssize(unread(input));
        buffer = buffer.first(std::clamp<std::int64_t>(left, 0, std::ssize(buffer)));
    }
    return buffer.empty() ? 0 : drov_input_read_some(input, buffer);
}

// Whether the prebuffer now holds that many unread bytes.
bool drov_mp3_fill_prebuffer(const drov_input_t& input, std::size_t wanted) {
    drov_mp3_prebuffer_t& prebuffer = prebuffer_of(input);
    const drov_buffer_t whole = prebuffer.buffer;
    // A pipe may deliver less than was asked for, hence the loop. `wanted` must not exceed
    // DROV_CHUNK_SIZE.
    while (prebuffer.unread.size() < wanted) {
        const std::size_t kept = prebuffer.unread.size();
        // Moving the rest to the front makes room behind it. The ranges may overlap, which rules
        // out memcpy.
        std::memmove(whole.data(), prebuffer.unread.data(), kept);
        prebuffer.unread = whole.first(kept);

        const std::ptrdiff_t count = read_ahead(input, whole.subspan(kept, wanted - kept));
        if (count < 0) {
            drov_log_error("Error filling read buffer: %s", drov_util_strerror(errno));
        }
        if (count <= 0) {
            // What was already read stays unread, so a caller can still use it after a failed
            // fill.
            return false;
        }
        prebuffer.unread = whole.first(kept + count);
    }
    return true;
}

// Whether there are enough bytes for a header, after reading a good many more if there were not.
bool has_header_bytes(const drov_input_t& input) {
    if (unread(input).size() < DROV_MP3_HEADER_SIZE) {
        // Asks for a full chunk, so that a search moving one byte at a time does not need a read
        // for each step.
        drov_mp3_fill_prebuffer(input, DROV_CHUNK_SIZE);
    }
    return unread(input).size() >= DROV_MP3_HEADER_SIZE;
}

int drov_mp3_read(drov_input_t& input, drov_buffer_t buffer) {
    // The prebuffer and the descriptor are not mixed in one call: with 1500 bytes unread, a
    // request for 4096 gets 1500, and the next call reads on.
    if (const std::size_t count = std::min(buffer.size(), unread(input).size()); count > 0) {
        std::copy_n(unread(input).begin(), count, buffer.begin());
        consume(input, count);
        return static_cast<int>(count);
    }
    const std::ptrdiff_t count = read_ahead(input, buffer);
    if (count < 0) {
        drov_log_error("%s", drov_util_strerror(errno));
        return -1;
    }
    input.bytes_read += count;
    return static_cast<int>(count);
}

int drov_mp3_readpcm(drov_input_t& input, drov_pcm_t pcm) {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> chunk{};
    for (;;) {
        const int count = drov_mp3_read(input, chunk);
        if (count <= 0) {
            return count;
        }
        // An answer of 0 samples means going on with the next chunk; returning it would look like
        // the end of the track.
        if (const int samples = drov_reencode_decode(drov_bytes_t(chunk).first(count), pcm); samples != 0) {
            return samples;
        }
    }
}

void drov_mp3_close(drov_input_t& input) {
    delete &prebuffer_of(input);
}

// A VBR header stands behind the side information. If we cannot look, we take it that there is one.
bool drov_mp3_check_vbr_tag(const drov_input_t& input, const drov_mp3_header_t& header) {
    constexpr std::size_t offsets[2][2] = {{21, 36}, {13, 21}}; // by MPEG-1 or later, and channels
    // An MPEG-1 stereo header has version 0 and 2 channels, which selects 36: 4 bytes of header
    // and 32 of side information. The fill below then asks for 40 bytes.
    const std::size_t offset = offsets[header.version == 0 ? 0 : 1][header.channels - 1];

    if (!drov_mp3_fill_prebuffer(input, offset + 4)) {
        drov_log_debug("Error trying to read VBR tag");
        return true;
    }
    const drov_bytes_t tag = unread(input).subspan(offset);
    const bool is_found = drov_bytes_begin_with(tag, "VBRI") || drov_bytes_begin_with(tag, "Xing");
    if (is_found) {
        drov_log_debug("VBR tag found");
    }
    return is_found;
}

// Whether the header at the read point truly begins a frame. Sets the input's bitrate if so.
bool accept_candidate(drov_input_t& input, const drov_mp3_header_t& header, std::size_t length) {
    // Each fill may move the unread bytes to the front of the buffer, so spans are taken anew
    // after it. `header` is a separate copy and stays valid.
    if (!drov_mp3_fill_prebuffer(input, length)) {
        return false; // less than one frame is no audio
    }
    if (drov_mp3_check_vbr_tag(input, header)) {
        input.bitrate = 0;
        return true;
    }
    input.bitrate = header.bitrate;
    // If no second header can be had, as with a single frame at the end, the one complete frame is
    // enough.
    if (!drov_mp3_fill_prebuffer(input, length + DROV_MP3_HEADER_SIZE)) {
        return true;
    }

    drov_mp3_header_t second{};
    // The next header must stand exactly one frame length further on. This weeds out bytes that
    // look like a header by chance.
    if (!drov_mp3_parse_header(unread(input).subspan(length), second) ||
        !drov_mp3_same_stream(header, second)) {
        drov_log_debug("Bad frame at offset %" PRId64, input.bytes_read);
        return false;
    }
    if (second.bitrate != header.bitrate) {
        drov_log_debug("Bit rate of first frame (%d) doesn't match second frame (%d), assuming VBR",
                       header.bitrate, second.bitrate);
        input.bitrate = 0;
    }
    return true;
}

std::optional<drov_mp3_header_t> find_first_frame(drov_input_t& input) {
    // Moves on one byte after each rejected position and gives up when fewer than 4 bytes can be
    // had. Bytes are consumed only here, so on success the read point is the frame's first byte.
    for (const std::int64_t start = input.bytes_read; has_header_bytes(input); consume(input, 1)) {
        drov_mp3_header_t header{};
        const std::size_t length = drov_mp3_frame_at(unread(input), header);
        if (length > 0 && accept_candidate(input, header, length)) {
            if (input.bytes_read > start) {
                drov_log_debug("Skipped %" PRId64 " bytes of garbage before MP3", input.bytes_read - start);
            }
            return header;
        }
    }
    return std::nullopt;
}

void trim_at_last_frame(drov_input_t& input, std::int64_t start, std::int64_t end) {
    // With a size of 10000 and a frame of 417 bytes, a start at 9400 ends at 9817, and the 183
    // bytes behind it are dropped. A start at 9600 would end at 10017, so the file is cut at 9600,
    // before the incomplete frame. An exact end changes nothing.
    if (end < input.filesize) {
        input.filesize = end;
        drov_log_debug("Trimmed file to %" PRId64 " bytes", end);
    } else if (end > input.filesize) {
        drov_log_debug("Trimmed short frame (%" PRId64 " bytes missing) at offset %" PRId64,
                       end - input.filesize, start);
        input.filesize = start;
    }
}

// Searches backwards, a window at a time, through what has not been read yet.
void drov_mp3_trim_end(drov_input_t& input, const drov_mp3_header_t& first) {
    // What is already in the prebuffer is not searched, so the size never drops below what has
    // been read. An unknown size of 0 skips the loop.
    const std::int64_t read_so_far = input.bytes_read + std::ssize(unread(input));
    std::array<std::uint8_t, DROV_CHUNK_SIZE> buffer{};

    for (std::int64_t window_end = input.filesize; window_end > read_so_far;) {
        // With a size of 10000 and 4096 bytes read, the windows are 5904 to 10000 and then 4096 to
        // 5904.
        const std::int64_t window_start = std::max(window_end - std::ssize(buffer), read_so_far);
        const drov_buffer_t window = drov_buffer_t(buffer).first(window_end - window_start);
        // Reading at an offset keeps the descriptor in place for the later sequential reads. A
        // short or failed read gives up trimming and leaves the size alone.
        if (drov_input_read_at(input, window_start, window) != std::ssize(window)) {
            drov_log_debug("Error reading MP3 while trimming end");
            return;
        }
        for (std::int64_t start = window_end - 1; start >= window_start; --start) {
            drov_mp3_header_t header{};
            const auto length = drov_mp3_frame_at(window.subspan(start - window_start), header);
            const std::int64_t end = start + static_cast<std::int64_t>(length);
            // A frame that ends the file exactly is no accident, even if the bitrate only seemed constant.
            if (length > 0 && drov_mp3_same_stream(first, header) &&
                (input.bitrate == 0 || input.bitrate == header.bitrate || end == input.filesize)) {
                trim_at_last_frame(input, start, end);
                return;
            }
        }
        window_end = window_start;
    }
}

void describe(const drov_input_t& input, const drov_mp3_header_t& header) {
    // The header's fields serve as indexes without a check, so only a successfully parsed header
    // may come here.
    const char* version = std::array{"MPEG-1", "MPEG-2 LSF", "MPEG-2.5"}[header.version];
    const char* layer = std::array{"I", "II", "III"}[header.layer - 1];
    const char* mode = std::array{"stereo", "j-stereo", "dual-ch", "mono"}[header.mode];
    if (input.bitrate != 0) {
        drov_log_debug("%s layer %s, %d kbps, %d Hz, %s", version, layer, input.bitrate, header.samplerate,
                       mode);
    } else {
        drov_log_debug("%s layer %s, VBR, %d Hz, %s", version, layer, header.samplerate, mode);
    }
    drov_log_debug("Ext: %d\tMode_Ext: %d\tCopyright: %d\tOriginal: %d", header.private_bit,
                   header.mode_extension, header.copyright_bit, header.original_bit);
    drov_log_debug("Error Protection: %d\tEmphasis: %d\tPadding: %d", header.error_protection,
                   header.emphasis, header.padding);
}

drov_probe_t drov_mp3_sync(drov_input_t& input) {
    if (drov_bytes_begin_with(unread(input), "ID3")) {
        drov_id3v2_parse(input);
    }
    // Checked apart from the search, so that input too short for one header gets its own error
    // text.
    if (!has_header_bytes(input)) {
        drov_log_error("Short file");
        return DROV_PROBE_ERROR;
    }
    const std::optional<drov_mp3_header_t> first = find_first_frame(input);
    if (!first) {
        drov_log_error("Couldn't find synch");
        return DROV_PROBE_ERROR;
    }
    input.samplerate = first->samplerate;
    input.channels = first->channels;
    if (first->layer != 3) {
        // Decoding still works without it, because drov_mp3_readpcm calls drov_mp3_read directly.
        input.read = nullptr; // only Layer III can be sent as it is
    }
    // Has to follow the search, which settles the bitrate and the read point that trimming relies
    // on.
    drov_mp3_trim_end(input, *first);
    describe(input, *first);
    return DROV_PROBE_TAKEN;
}

} // namespace

drov_probe_t drov_mp3_open(drov_input_t& input, drov_bytes_t header) {
    drov_id3v1_parse(input);
    if (header.size() < DROV_MP3_HEADER_SIZE || drov_bytes_begin_with(header, "OggS")) {
        return DROV_PROBE_NOT_MINE;
    }
    std::unique_ptr<drov_mp3_prebuffer_t> prebuffer = try_new<drov_mp3_prebuffer_t>();
    if (!prebuffer) {
        drov_log_error("Malloc failed in drov_mp3_open");
        return DROV_PROBE_ERROR;
    }
    // The header's bytes last only for this call, and the descriptor is already behind them, so
    // they are copied. They must fit into DROV_CHUNK_SIZE.
    prebuffer->unread = {prebuffer->buffer.begin(),
                         std::copy(header.begin(), header.end(), prebuffer->buffer.begin())};

    input.type = DROV_INPUT_MP3;
    input.data = prebuffer.release();
    input.read = drov_mp3_read;
    input.readpcm = drov_mp3_readpcm;
    // Set before the sync, so that the prebuffer is released with the record even when no frame is
    // found.
    input.close = drov_mp3_close;
    return drov_mp3_sync(input);
}
