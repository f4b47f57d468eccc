/*
 * Takes artist and title from ID3 tags at either end of an input and passes them to the song
 * metadata. The version 1 parser reads fixed fields at offsets from the end. The version 2 parser
 * consumes its tag in order through one reading function, which counts the bytes taken, so that
 * whatever the frame parser leaves, by choice or after an error, can still be skipped. A table
 * indexed by major version gives the frame parser the identifiers, size format and flag bits.
 */
#include "client/readers/id3.hpp"

#include "client/core/log.hpp"
#include "client/core/util.hpp"
#include "client/playlist/metadata.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::int64_t v1_size = 128;
constexpr std::size_t v1_field_size = 30;

constexpr std::size_t v2_header_size = 10; // and the footer's
constexpr std::uint8_t is_unsynchronised = 0x80;
constexpr std::uint8_t has_extended_header = 0x40; // before version 3, that the tag is compressed
constexpr std::uint8_t has_footer = 0x10;

enum encoding_t : std::uint8_t { UTF16_WITH_MARK = 1, UTF16_BIG_ENDIAN = 2 };

constexpr std::size_t data_length_size = 4;

// The most of a text that is ever used, in UTF-16, and room for the few bytes that stand before it.
constexpr std::size_t longest_text_frame = 16 + 2 * DROV_LONGEST_SONG_TEXT;

std::uint32_t read_number(drov_bytes_t bytes, int bits_per_byte) {
    std::uint32_t number = 0;
    for (const std::uint8_t byte : bytes) {
        number = number << bits_per_byte | byte;
    }
    return number;
}

// Seven bits count in each byte, the top one being clear: 0, 0, 2, 1 make 257.
std::uint32_t drov_id3_syncsafe32(drov_bytes_t bytes) {
    return read_number(bytes.first(4), 7);
}

std::uint32_t drov_id3_size24(drov_bytes_t bytes) {
    return read_number(bytes.first(3), 8);
}

std::uint32_t drov_id3_be32(drov_bytes_t bytes) {
    return read_number(bytes.first(4), 8);
}

struct frame_layout_t {
    std::size_t header_size;
    std::uint32_t (*read_size)(drov_bytes_t); // it follows the identifier
    std::string_view artist;
    std::string_view title;

    // Bits of the header's last byte; 0 where the version has none.
    std::uint8_t compressed_or_encrypted = 0;
    std::uint8_t has_group_byte = 0;
    std::uint8_t has_data_length = 0;
    std::uint8_t unsynchronised = 0;
};

// Fills the table's places 0 to 2, so that the major version can be the index; 5 and above must be
// refused before any lookup.
constexpr frame_layout_t early_layout{6, drov_id3_size24, "TP1", "TT2"};

// By major version.
constexpr std::array frame_layouts{
    early_layout, early_layout, early_layout, frame_layout_t{10, drov_id3_be32, "TPE1", "TIT2", 0xC0, 0x20},
    frame_layout_t{10, drov_id3_syncsafe32, "TPE1", "TIT2", 0x0C, 0x40, 0x01, 0x02}};

struct drov_id3v2_tag_t {
    std::uint8_t major = 0;
    std::uint8_t revision = 0;
    std::uint8_t flags = 0;
    std::int64_t size = 0;     // behind the header
    std::int64_t consumed = 0; // of `size`
    std::optional<std::string> artist{};
    std::optional<std::string> title{};

    bool is_resynchronising = false; // whatever is read
    // Carried from one read to the next, so that a 0xFF and its added zero are recognised even
    // when a read ends between them.
    std::uint8_t last_byte = 0;

    std::int64_t rest() const { return size - consumed; }
};

enum class frame_t { read, padding, failed };

std::optional<std::string> read_v1_field(const drov_input_t& input, std::int64_t offset) {
    std::array<std::uint8_t, v1_field_size> field{};
    if (drov_input_read_at(input, offset, field) != std::ssize(field)) {
        return std::nullopt;
    }
    const std::string_view text = drov_text_until_zero(drov_bytes_as_text(field));
    // In a field of nothing but spaces the search gives npos, and npos + 1 is 0, so the text
    // becomes empty.
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

void append_utf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    // The first byte gets its length mark from the shifted 0xFF80, cut to eight bits. Code 0xE9
    // has one trailing byte: 0xC0 | 3 gives 0xC3, then 0x80 | 0x29 gives 0xA9.
    int trailing = 1 + (code >= 0x800) + (code >= 0x10000);
    text += static_cast<char>(0xFF80 >> trailing | code >> 6 * trailing);
    while (trailing-- > 0) {
        text += static_cast<char>(0x80 | (code >> 6 * trailing & 0x3F));
    }
}

std::string from_utf16(drov_bytes_t bytes, bool is_big_endian) {
    constexpr std::uint32_t high_surrogate = 0xD800;
    constexpr std::uint32_t low_surrogate = 0xDC00;
    constexpr std::uint32_t payload = 0x3FF;
    constexpr std::uint32_t replacement = 0xFFFD;

    // A byte order mark overrules the argument. Without one, text of encoding 1 is read as
    // little-endian.
    if (drov_bytes_begin_with(bytes, "\xFE\xFF") || drov_bytes_begin_with(bytes, "\xFF\xFE")) {
        is_big_endian = bytes[0] == 0xFE;
        bytes = bytes.subspan(2);
    }
    // Answers 0 past the end and for an odd last byte, so missing data ends the text just as a
    // terminator does.
    const auto unit_at = [&](std::size_t i) -> std::uint32_t {
        return i + 1 < bytes.size() ? bytes[i + !is_big_endian] << 8 | bytes[i + is_big_endian] : 0;
    };

    std::string text;
    for (std::size_t i = 0; unit_at(i) != 0; i += 2) {
        std::uint32_t code = unit_at(i);
        // Joins two surrogates: 0xD83C and 0xDFB5 give 0x10000 + (0x3C << 10 | 0x3B5), which is
        // 0x1F3B5. The index moves first, so that `unit_at(i)` is then the low one.
        if ((code & ~payload) == high_surrogate && (unit_at(i + 2) & ~payload) == low_surrogate) {
            i += 2;
            code = 0x10000 + ((code & payload) << 10 | (unit_at(i) & payload));
        } else if (code >= high_surrogate && code <= (low_surrogate | payload)) {
            // A surrogate without its partner has no valid form in UTF-8.
            code = replacement;
        }
        // Remembered so that a text which grows too long is cut between characters, not inside
        // one.
        const std::size_t before = text.size();
        append_utf8(text, code);
        if (text.size() > DROV_LONGEST_SONG_TEXT) {
            return text.substr(0, before);
        }
    }
    return text;
}

std::string decode_text(drov_bytes_t data) {
    if (data.empty()) {
        return {};
    }
    // The first byte names the encoding. Text in any but these two is passed on byte for byte, up
    // to its first zero.
    if (data[0] == UTF16_WITH_MARK || data[0] == UTF16_BIG_ENDIAN) {
        return from_utf16(data.subspan(1), data[0] == UTF16_BIG_ENDIAN);
    }
    return std::string(drov_text_until_zero(drov_bytes_as_text(data.subspan(1))));
}

// Drops the zero that unsynchronisation has put behind each 0xFF, and answers what is left.
drov_buffer_t resynchronise(drov_buffer_t bytes, std::uint8_t& byte_before) {
    // Works in place, which is sound because the write position never overtakes the read position.
    std::size_t kept = 0;
    for (const std::uint8_t byte : bytes) {
        // The raw byte is remembered even when it is dropped, so FF 00 00 loses one zero and
        // becomes FF 00.
        if (std::exchange(byte_before, byte) != 0xFF || byte != 0) {
            bytes[kept++] = byte;
        }
    }
    return bytes.first(kept);
}

// The text in a frame's data, which is changed on the way.
std::string text_of_frame(const drov_id3v2_tag_t& tag, std::uint8_t flags, drov_buffer_t data) {
    const frame_layout_t& layout = frame_layouts[tag.major];
    // In version 4 the frame's size includes the added zeros, so they are dropped after reading;
    // earlier tags had them dropped by `read_exactly`.
    if (tag.major == 4 && ((flags & layout.unsynchronised) || (tag.flags & is_unsynchronised))) {
        std::uint8_t byte_before = 0;
        data = resynchronise(data, byte_before);
    }
    // These extra bytes stand ahead of the text. The limit turns a frame too short to hold them
    // into an empty text.
    const std::size_t added =
        (flags & layout.has_group_byte ? 1 : 0) + (flags & layout.has_data_length ? data_length_size : 0);
    return decode_text(data.subspan(std::min(added, data.size())));
}

// Dropped zeros leave the buffer short, hence the loop: a 10-byte header with one such zero takes
// a read of 10 and another of 1. The end of the input and an error both give false.
bool read_exactly(drov_input_t& input, drov_id3v2_tag_t& tag, drov_buffer_t buffer) {
    while (!buffer.empty()) {
        // Dropped bytes must not make a frame reach into the audio.
        const int count =
            tag.is_resynchronising && std::ssize(buffer) > tag.rest() ? 0 : input.read(input, buffer);
        if (count <= 0) {
            return false;
        }
        // Counts raw bytes, dropped zeros included, because the tag's size includes them.
        tag.consumed += count;
        buffer = buffer.subspan(
            tag.is_resynchronising ? resynchronise(buffer.first(count), tag.last_byte).size() : count);
    }
    return true;
}

// By reading, since the input may be a pipe.
bool drov_id3v2_skip(drov_input_t& input, drov_id3v2_tag_t& tag, std::int64_t count) {
    std::array<std::uint8_t, DROV_CHUNK_SIZE> scratch;
    // A count of zero or less reads nothing and succeeds.
    for (; count > 0; count -= std::ssize(scratch)) {
        if (!read_exactly(input, tag, drov_buffer_t(scratch).first(std::min(count, std::ssize(scratch))))) {
            drov_log("Error skipping in ID3v2 tag.");
            return false;
        }
    }
    return true;
}

bool drov_id3v2_skip_extended(drov_input_t& input, drov_id3v2_tag_t& tag) {
    std::array<std::uint8_t, 6> start{};
    if (tag.rest() < std::ssize(start) || !read_exactly(input, tag, start)) {
        return false;
    }
    // The extended header's size has the same format as a frame's: plain in version 3, seven bits
    // a byte in version 4.
    const std::int64_t size = frame_layouts[tag.major].read_size(start);
    drov_log_debug("ID3v2: %" PRId64 " byte extended header found, skipping.", size);

    // A size of 6 leaves 6 + 4 - 6 = 4 bytes to skip in version 3, and none in version 4.
    const std::int64_t rest =
        size + (tag.major == 3 ? 4 : 0) - std::ssize(start); // version 3 leaves its size out
    return rest <= tag.rest() && drov_id3v2_skip(input, tag, rest);
}

frame_t drov_id3v2_parse_frame(drov_input_t& input, drov_id3v2_tag_t& tag) {
    const frame_layout_t& layout = frame_layouts[tag.major];
    std::array<std::uint8_t, longest_text_frame> buffer;

    const drov_buffer_t header = drov_buffer_t(buffer).first(layout.header_size);
    if (!read_exactly(input, tag, header)) {
        drov_log("Error reading ID3v2 frame");
        return frame_t::failed;
    }
    // No identifier begins with zero, so the frames are over and the rest is padding.
    if (header[0] == 0) {
        return frame_t::padding;
    }
    const bool is_artist = drov_bytes_begin_with(header, layout.artist);
    const bool is_title = drov_bytes_begin_with(header, layout.title);
    // Artist and title identifiers are equally long within a layout, so the title's length leads
    // to the size.
    std::int64_t size = layout.read_size(header.subspan(layout.title.size()));
    if (size > tag.rest()) {
        drov_log("Error parsing ID3v2 frame header: Frame too large (%" PRId64 " bytes)", size);
        return frame_t::failed;
    }

    // Copied now, because the data overwrites the header in the shared buffer. In the early layout
    // this byte belongs to the size, but its masks are 0, so no flag is seen.
    if (const std::uint8_t flags = header.back();
        (is_artist || is_title) && !(flags & layout.compressed_or_encrypted)) {
        // Of an overlong text only the beginning is read; the skip at the end takes the remainder.
        const drov_buffer_t data = drov_buffer_t(buffer).first(std::min(size, std::ssize(buffer)));
        if (!read_exactly(input, tag, data)) {
            drov_log("Error reading ID3v2 frame data");
            return frame_t::failed;
        }
        // A repeated frame replaces the text of the earlier one.
        const std::string& text =
            (is_title ? tag.title : tag.artist).emplace(text_of_frame(tag, flags, data));
        drov_log_debug("ID3v2: %s found: %s", is_title ? "Title" : "Artist", text.c_str());
        size -= std::ssize(data);
    }
    return drov_id3v2_skip(input, tag, size) ? frame_t::read : frame_t::failed;
}

void parse_frames(drov_input_t& input, drov_id3v2_tag_t& tag) {
    const auto header_size = static_cast<std::int64_t>(frame_layouts[tag.major].header_size);
    frame_t outcome = frame_t::read;
    // Ends early once both texts are found. A remainder no longer than a header could not hold any
    // data and is left to the caller's skip.
    while (outcome == frame_t::read && tag.rest() > header_size && !(tag.artist && tag.title)) {
        outcome = drov_id3v2_parse_frame(input, tag);
    }
    if (outcome == frame_t::failed) {
        drov_log("Error reading ID3v2 frames, skipping to end of ID3v2 tag");
    }
    // Texts found before a failure are still used, and a missing one is passed as empty.
    if (tag.artist || tag.title) {
        drov_metadata_set(tag.artist.value_or(""), tag.title.value_or(""));
    }
}

} // namespace

void drov_id3v1_parse(drov_input_t& input) {
    const std::int64_t start = input.filesize - v1_size;
    std::array<std::uint8_t, 3> mark{};
    // A short read leaves zeros in the mark, which then does not match.
    if (start < 0 || drov_input_read_at(input, start, mark) < 0 || !drov_bytes_begin_with(mark, "TAG")) {
        return;
    }
    // Done before the fields are read, so that the tag stays out of the audio even if reading them
    // fails.
    input.filesize = start;

    // The title begins 3 bytes into the tag and the artist at 33, straight after the title's 30
    // bytes.
    const std::int64_t fields = start + std::ssize(mark);
    const std::optional<std::string> title = read_v1_field(input, fields);
    if (!title) {
        drov_log("Error reading ID3v1 song title: %s", drov_util_strerror(errno));
        return;
    }
    drov_log_debug("ID3v1: Title: %s", title->c_str());

    const std::optional<std::string> artist = read_v1_field(input, fields + std::int64_t{v1_field_size});
    if (!artist) {
        drov_log("Error reading ID3v1 artist: %s", drov_util_strerror(errno));
        return;
    }
    drov_log_debug("ID3v1: Artist: %s", artist->c_str());
    drov_metadata_set(*artist, *title);
}

// The caller must have seen the "ID3" mark already, as it is not checked here.
void drov_id3v2_parse(drov_input_t& input) {
    drov_id3v2_tag_t tag;
    std::array<std::uint8_t, v2_header_size> header{};
    if (!read_exactly(input, tag, header)) {
        drov_log("Error reading ID3v2");
        return;
    }
    // The assignment also sets `consumed` back to 0, since the tag's size leaves out the 10 header
    // bytes just read.
    tag = {header[3], header[4], header[5], drov_id3_syncsafe32(drov_bytes_t(header).subspan(6))};
    drov_log_debug("ID3v2: version %d.%d. Tag size is %" PRId64 " bytes.", tag.major, tag.revision, tag.size);

    // Before version 4 a frame's size leaves out what unsynchronisation has added; the tag's never does.
    tag.is_resynchronising = tag.major < 4 && (tag.flags & is_unsynchronised);
    const bool is_extended = tag.flags & has_extended_header;
    // The table has no entry for such a version, but the size is still used to skip the tag.
    if (tag.major >= frame_layouts.size()) {
        drov_log_debug("ID3v2: Version greater than maximum supported (4), skipping");
    } else if (tag.major > 2 && is_extended && !drov_id3v2_skip_extended(input, tag)) {
        drov_log("Error reading ID3v2 extended header");
        return; // the search for the first frame passes over the rest
    } else if (tag.major > 2 || !is_extended) {
        // Not reached for an early tag marked as compressed, which is skipped whole.
        parse_frames(input, tag);
    }
    // The rest is a count of raw bytes, so from here on a dropped zero would make the skip run too
    // far.
    tag.is_resynchronising = false;

    const bool footer_follows = tag.major == 4 && (tag.flags & has_footer);
    // The tag's size does not include the footer, so its 10 bytes are added.
    drov_id3v2_skip(input, tag, tag.rest() + (footer_follows ? std::ssize(header) : 0));
}
