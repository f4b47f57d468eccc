#include "libbrell/mp3_format.hpp"

#include "libbrell/send.hpp"
#include "platform/owned.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

constexpr std::size_t header_size = 4;
constexpr int sync_bits = 0xFFE;
constexpr int layer_3 = 2;
constexpr int single_channel = 3;

// By MPEG-1 or later, layer, and index. The reserved layer's row is all zero.
constexpr short bitrates[2][4][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

constexpr int samplerates[3][4] = {
    {44100, 48000, 32000, 0}, {22050, 24000, 16000, 0}, {11025, 12000, 8000, 0}};

struct brell_mp3_state_t {
    std::uint32_t frames = 0;
    int samples_per_frame = 0;
    int sample_rate = 0;
    std::size_t frame_left = 0; // bytes of the current frame that are still to come

    // The end of the last piece, which may be the start of a header.
    std::size_t carry_length = 0;
    std::array<std::uint8_t, header_size - 1> carry_bytes{};

    // Where the carry meets the next piece. It is kept, so that steady sending allocates nothing.
    std::unique_ptr<std::uint8_t[]> joined;
    std::size_t joined_size = 0;
};

// Passes over what `available` bytes hold of the current frame, whose time counts with its last byte.
std::size_t walk_frame(brell_t& self, brell_mp3_state_t& state, std::size_t available) {
    const std::size_t count = std::min(state.frame_left, available);
    state.frame_left -= count;
    if (count > 0 && state.frame_left == 0) {
        self.senttime += std::uint64_t{1'000'000} * state.samples_per_frame / state.sample_rate;
        ++state.frames;
    }
    return count;
}

// Empty when memory runs out.
std::span<const std::uint8_t> join_carry(brell_mp3_state_t& state, std::span<const std::uint8_t> audio) {
    if (const std::size_t needed = state.carry_bytes.size() + audio.size(); state.joined_size < needed) {
        state.joined = try_new_array<std::uint8_t>(needed);
        state.joined_size = state.joined ? needed : 0;
        if (!state.joined) {
            return {};
        }
    }
    std::uint8_t* end = std::copy_n(state.carry_bytes.begin(), state.carry_length, state.joined.get());
    state.carry_length = 0;
    return {state.joined.get(), std::copy(audio.begin(), audio.end(), end)};
}

} // namespace

void brell_mp3_parse_header(brell_mp3_header_t& header, std::uint32_t word) {
    const auto bits = [word](int lowest, int count) {
        return static_cast<int>((word >> lowest) & ((1U << count) - 1));
    };
    header.sync = bits(20, 12);
    header.layer = 3 - bits(17, 2);
    header.version = bits(20, 1) ? 1 - bits(19, 1) : 2;
    header.protection = 1 - bits(16, 1);
    header.bitrate_index = bits(12, 4);
    header.samplerate_index = bits(10, 2);
    header.padding = bits(9, 1);
    header.private_bit = bits(8, 1);
    header.mode = bits(6, 2);
    header.mode_extension = bits(4, 2);
    header.copyright_bit = bits(3, 1);
    header.original_bit = bits(2, 1);
    header.emphasis = bits(0, 2);

    header.channels = header.mode == single_channel ? 1 : 2;
    header.bitrate = bitrates[header.version == 0 ? 0 : 1][header.layer][header.bitrate_index];
    header.samplerate = samplerates[header.version][header.samplerate_index];
    header.samples_per_frame = header.version == 0 ? 1152 : 576;
    header.frame_length = 0;
    if (header.samplerate != 0) {
        header.frame_length =
            header.samples_per_frame * header.bitrate * 1000 / header.samplerate / 8 + header.padding;
    }
}

bool brell_mp3_header_valid(std::uint32_t word, brell_mp3_header_t& header) {
    brell_mp3_parse_header(header, word);
    return (header.sync & sync_bits) == sync_bits && header.layer == layer_3 && header.bitrate != 0 &&
           header.samplerate != 0;
}

int brell_mp3_open(brell_t& self) {
    self.format_data = try_new<brell_mp3_state_t>().release();
    self.send = brell_mp3_send;
    self.close = brell_mp3_close;
    return self.format_data ? BRELL_ERROR_NONE : BRELL_ERROR_NO_MEMORY;
}

int brell_mp3_send(brell_t& self, std::span<const std::uint8_t> audio) {
    auto& state = *static_cast<brell_mp3_state_t*>(self.format_data);
    const std::span<const std::uint8_t> data = state.carry_length > 0 ? join_carry(state, audio) : audio;
    if (data.empty()) {
        return self.error = BRELL_ERROR_NO_MEMORY;
    }

    // Frames that follow each other are sent in one go: from `unsent` up to the next junk or the end.
    std::size_t unsent = 0;
    std::size_t position = walk_frame(self, state, data.size());
    const auto send_frames = [&] { return brell_send_whole(self, data.subspan(unsent, position - unsent)); };

    while (data.size() - position >= header_size) {
        std::uint32_t word = 0;
        for (const std::uint8_t byte : data.subspan(position, header_size)) {
            word = word << 8 | byte;
        }
        if (brell_mp3_header_t header{}; brell_mp3_header_valid(word, header)) {
            state.samples_per_frame = header.samples_per_frame;
            state.sample_rate = header.samplerate;
            state.frame_left = header.frame_length;
            position += walk_frame(self, state, data.size() - position);
        } else if (send_frames()) {
            unsent = ++position;
        } else {
            return self.error = BRELL_ERROR_SOCKET;
        }
    }

    state.carry_length = data.size() - position;
    std::copy_n(data.data() + position, state.carry_length, state.carry_bytes.begin());
    return self.error = send_frames() ? BRELL_ERROR_NONE : BRELL_ERROR_SOCKET;
}

void brell_mp3_close(brell_t& self) {
    delete static_cast<brell_mp3_state_t*>(std::exchange(self.format_data, nullptr));
}
