#include "client/readers/mp3_reader.hpp"

#include "client/audio/mp3_header.hpp"
#include "client/audio/reencode.hpp"
#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/readers/id3.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <optional>

namespace {

// Room for a chunk, and for the frames that confirm one which begins at its end.
using window_t = std::array<std::uint8_t, DROV_CHUNK_SIZE + DROV_MP3_SURE_RUN * DROV_MP3_LONGEST_FRAME>;

// Bytes that were read ahead, so that input which cannot seek works too. The input's `bytes_read` counts
// a byte when it is consumed, not when it is read.
struct drov_mp3_prebuffer_t {
    window_t buffer;
    drov_buffer_t unread;
    int read_error = 0;
    std::optional<drov_mp3_header_t> stream; // of the latest frame
};

static_assert(DROV_MP3_LONGEST_FRAME <= DROV_CHUNK_SIZE);

drov_mp3_prebuffer_t& prebuffer_of(const drov_input_t& input) {
    return *static_cast<drov_mp3_prebuffer_t*>(input.data);
}

// The start of bytes that stand at the read point, without what has been cut off the input's end.
drov_buffer_t before_end(const drov_input_t& input, drov_buffer_t bytes) {
    const std::int64_t left = input.filesize - input.bytes_read;
    return input.filesize == 0 ? bytes : bytes.first(std::clamp<std::int64_t>(left, 0, std::ssize(bytes)));
}

drov_bytes_t unread(const drov_input_t& input) {
    return before_end(input, prebuffer_of(input).unread);
}

void consume(drov_input_t& input, std::size_t count) {
    prebuffer_of(input).unread = prebuffer_of(input).unread.subspan(count);
    input.bytes_read += static_cast<std::int64_t>(count);
}

// Whether the prebuffer now holds that many unread bytes. It takes more if they are there without waiting.
bool drov_mp3_fill_prebuffer(const drov_input_t& input, std::size_t wanted) {
    drov_mp3_prebuffer_t& prebuffer = prebuffer_of(input);
    while (unread(input).size() < wanted) {
        const drov_buffer_t whole = before_end(input, prebuffer.buffer);
        const std::size_t kept = unread(input).size();
        if (kept == whole.size()) {
            return false;
        }
        std::memmove(whole.data(), prebuffer.unread.data(), kept);
        prebuffer.unread = whole.first(kept);

        const std::ptrdiff_t count = drov_input_read_some(input, whole.subspan(kept));
        if (count < 0) {
            prebuffer.read_error = errno;
            drov_log_error("Error filling read buffer: %s", drov_util_strerror(errno));
        }
        if (count <= 0) {
            return false;
        }
        prebuffer.unread = whole.first(kept + count);
    }
    return true;
}

// Hands out so many unread bytes, and answers as a read does.
int serve(drov_input_t& input, std::size_t count, drov_buffer_t buffer) {
    if (const int error = prebuffer_of(input).read_error; count == 0 && error != 0) {
        drov_log_error("%s", drov_util_strerror(error));
        return -1;
    }
    std::copy_n(unread(input).begin(), count, buffer.begin());
    consume(input, count);
    return static_cast<int>(count);
}

// The raw read while the ID3v2 tag is being read.
int read_any_bytes(drov_input_t& input, drov_buffer_t buffer) {
    drov_mp3_fill_prebuffer(input, 1);
    return serve(input, std::min(buffer.size(), unread(input).size()), buffer);
}

// The header at the read point, if all of its frame is there.
std::optional<drov_mp3_header_t> whole_frame(const drov_input_t& input) {
    drov_mp3_fill_prebuffer(input, DROV_MP3_HEADER_SIZE);
    drov_mp3_header_t header{};
    const std::size_t length = drov_mp3_frame_at(unread(input), header);
    const bool is_whole =
        drov_mp3_fill_prebuffer(input, length) && drov_mp3_run_at(unread(input).first(length)).frames > 0;
    return is_whole ? std::optional(header) : std::nullopt;
}

// Whether a confirmed run begins at the read point. A pipe is waited for only as long as that is in doubt.
bool is_at_confirmed_run(const drov_input_t& input) {
    for (;;) {
        const drov_mp3_run_t run = drov_mp3_run_at(unread(input));
        const auto is_confirmed = [&](bool ends_input) {
            return drov_mp3_is_confirmed(run, prebuffer_of(input).stream, ends_input);
        };
        if (is_confirmed(false) || !run.is_open) {
            return is_confirmed(false);
        }
        if (!drov_mp3_fill_prebuffer(input, unread(input).size() + 1)) {
            return is_confirmed(run.length == unread(input).size());
        }
    }
}

// Passes over junk. None at the end of the input.
std::optional<drov_mp3_header_t> search_frame(drov_input_t& input) {
    const std::int64_t start = input.bytes_read;
    for (; drov_mp3_fill_prebuffer(input, DROV_MP3_HEADER_SIZE); consume(input, 1)) {
        drov_mp3_header_t header{};
        if (drov_mp3_frame_at(unread(input), header) == 0) {
            continue;
        }
        if (is_at_confirmed_run(input)) {
            if (input.bytes_read > start) {
                drov_log_debug("Skipped %" PRId64 " bytes of garbage before MP3", input.bytes_read - start);
            }
            return header;
        }
        drov_log_debug("Bad frame at offset %" PRId64, input.bytes_read);
    }
    return std::nullopt;
}

const char* layer_name(const drov_mp3_header_t& header) {
    return std::array{"I", "II", "III"}[header.layer - 1];
}

// Where the raw read is on offer, a stream may be sent the frames as they are.
bool is_playable(const drov_input_t& input, const drov_mp3_header_t& header) {
    return header.layer == 3 || !input.read;
}

// Where files were joined, the layer or the sample rate may change.
void enter_stream(drov_input_t& input, const drov_mp3_header_t& header) {
    prebuffer_of(input).stream = header;
    if (!is_playable(input, header)) {
        drov_log("Leaving out MPEG layer %s audio in %s", layer_name(header), input.path);
        return;
    }
    input.samplerate = header.samplerate;
    input.channels = header.channels;
    input.bitrate = 0; // so a stream that re-encodes does so from here on
    drov_reencode_reset(input);
}

// Moves on to the next frame to play, if there is one. Only a frame that carries on the stream is taken on
// trust.
bool reach_frame(drov_input_t& input) {
    const auto carries_on = [&](const drov_mp3_header_t& header) {
        return drov_mp3_same_stream(*prebuffer_of(input).stream, header);
    };
    for (;;) {
        std::optional<drov_mp3_header_t> header = whole_frame(input);
        if (!header || !carries_on(*header)) {
            header = search_frame(input);
        }
        if (!header) {
            return false;
        }
        if (!carries_on(*header)) {
            enter_stream(input, *header);
        }
        if (is_playable(input, *header)) {
            return true;
        }
        consume(input, drov_mp3_frame_length(*header));
    }
}

int drov_mp3_read(drov_input_t& input, drov_buffer_t buffer) {
    if (!reach_frame(input)) {
        return serve(input, 0, buffer);
    }
    if (input.filesize != 0) {
        drov_mp3_fill_prebuffer(input, buffer.size()); // a pipe is not waited for
    }
    const drov_bytes_t fitting = unread(input).first(std::min(buffer.size(), unread(input).size()));
    return serve(input, drov_mp3_run_at(fitting).length, buffer);
}

int drov_mp3_readpcm(drov_input_t& input, drov_pcm_t pcm) {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> chunk{};
    for (;;) {
        const int count = drov_mp3_read(input, chunk);
        if (count <= 0) {
            return count;
        }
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

// Sets the input's bitrate by the frame at the read point. False if what follows that frame speaks against
// it.
bool examine_first_frame(drov_input_t& input, const drov_mp3_header_t& header) {
    if (drov_mp3_check_vbr_tag(input, header)) {
        input.bitrate = 0;
        return true;
    }
    input.bitrate = header.bitrate;
    const std::size_t length = drov_mp3_frame_length(header);
    if (!drov_mp3_fill_prebuffer(input, length + DROV_MP3_HEADER_SIZE)) {
        return true;
    }

    drov_mp3_header_t second{};
    if (!drov_mp3_parse_header(unread(input).subspan(length), second) ||
        !drov_mp3_same_stream(header, second)) {
        return false;
    }
    if (second.bitrate != header.bitrate) {
        drov_log_debug("Bit rate of first frame (%d) doesn't match second frame (%d), assuming VBR",
                       header.bitrate, second.bitrate);
        input.bitrate = 0;
    }
    return true;
}

// AIFF, or WAV whose format tag is not MPEG's. A steady tone in one repeats its bytes exactly, and with them
// any false header, so no run is proof against it.
bool is_pcm_file(drov_bytes_t header) {
    const std::string_view text = drov_bytes_as_text(header);
    if (const std::size_t format = text.find("fmt ");
        text.starts_with("RIFF") && format != std::string_view::npos && format + 8 < text.size()) {
        return text[format + 8] != '\x50' && text[format + 8] != '\x55';
    }
    return text.starts_with("FORM");
}

// A frame that stands where the audio should begin needs no run, so a file may be as short as it likes.
std::optional<drov_mp3_header_t> find_first_frame(drov_input_t& input) {
    std::optional<drov_mp3_header_t> first = whole_frame(input);
    if (first && examine_first_frame(input, *first)) {
        return first;
    }
    first = search_frame(input);
    return first && examine_first_frame(input, *first) ? first : std::nullopt;
}

// `rest` is what follows the last frame, or the start of that.
void trim_at(drov_input_t& input, std::int64_t end, drov_bytes_t rest) {
    drov_mp3_header_t header{};
    const auto length = static_cast<std::int64_t>(drov_mp3_frame_at(rest, header));
    if (end + length > input.filesize) {
        drov_log_debug("Trimmed short frame (%" PRId64 " bytes missing) at offset %" PRId64,
                       end + length - input.filesize, end);
    } else if (end < input.filesize) {
        drov_log_debug("Trimmed file to %" PRId64 " bytes", end);
    }
    input.filesize = end;
}

// Searches backwards for the last confirmed run, a chunk at a time, each with what follows it in view.
void drov_mp3_trim_end(drov_input_t& input, const drov_mp3_header_t& first) {
    window_t buffer;
    for (std::int64_t searched = input.filesize; searched > input.bytes_read;) {
        const std::int64_t offset = std::max(searched - std::int64_t{DROV_CHUNK_SIZE}, input.bytes_read);
        const drov_buffer_t window =
            drov_buffer_t(buffer).first(std::min(input.filesize - offset, std::ssize(buffer)));
        if (drov_input_read_at(input, offset, window) != std::ssize(window)) {
            drov_log_debug("Error reading MP3 while trimming end");
            return;
        }
        while (searched > offset) {
            const drov_bytes_t bytes = window.subspan(--searched - offset);
            const drov_mp3_run_t run = drov_mp3_run_at(bytes);
            const std::int64_t end = searched + static_cast<std::int64_t>(run.length);
            if (drov_mp3_is_confirmed(run, first, end == input.filesize)) {
                trim_at(input, end, bytes.subspan(run.length));
                return;
            }
        }
    }
}

void describe(const drov_input_t& input, const drov_mp3_header_t& header) {
    const char* version = std::array{"MPEG-1", "MPEG-2 LSF", "MPEG-2.5"}[header.version];
    const char* layer = layer_name(header);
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
    if (!drov_mp3_fill_prebuffer(input, DROV_MP3_HEADER_SIZE)) {
        drov_log_error("Short file");
        return DROV_PROBE_ERROR;
    }
    const std::optional<drov_mp3_header_t> first =
        is_pcm_file(unread(input)) ? std::nullopt : find_first_frame(input);
    if (!first) {
        drov_log_error("Couldn't find synch");
        return DROV_PROBE_ERROR;
    }
    input.samplerate = first->samplerate;
    input.channels = first->channels;
    input.read = first->layer == 3 ? drov_mp3_read : nullptr; // only Layer III can be sent as it is
    prebuffer_of(input).stream = first;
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
    prebuffer->unread = {prebuffer->buffer.begin(),
                         std::copy(header.begin(), header.end(), prebuffer->buffer.begin())};

    input.type = DROV_INPUT_MP3;
    input.data = prebuffer.release();
    input.read = read_any_bytes;
    input.readpcm = drov_mp3_readpcm;
    input.close = drov_mp3_close;
    return drov_mp3_sync(input);
}
