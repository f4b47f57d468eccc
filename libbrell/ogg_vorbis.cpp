// The playing time of Vorbis pages, from their packets' block sizes. Nothing is decoded.
#include "libbrell/ogg_codec.hpp"

#include "libbrell/brell.hpp"
#include "platform/owned.hpp"

#include <utility>
#include <vorbis/codec.h>

namespace {

constexpr std::uint32_t header_packets = 3; // identification, comments, set-up

struct brell_vorbis_t {
    vorbis_info info{};
    vorbis_comment comment{};
    long prev_blocksize = 0;
};

void brell_vorbis_free(void* codec_data) {
    const std::unique_ptr<brell_vorbis_t> vorbis{static_cast<brell_vorbis_t*>(codec_data)};
    vorbis_info_clear(&vorbis->info);
    vorbis_comment_clear(&vorbis->comment);
}

// Blocks overlap by half, so a packet completes a quarter of its own block and of the one before.
long brell_vorbis_packet_samples(brell_vorbis_t& vorbis, ogg_packet& packet) {
    const long blocksize = vorbis_packet_blocksize(&vorbis.info, &packet);
    if (blocksize < 0) {
        return 0;
    }
    const long previous = std::exchange(vorbis.prev_blocksize, blocksize);
    return previous == 0 ? 0 : (previous + blocksize) / 4;
}

int brell_vorbis_read_page(brell_ogg_codec_t& codec) {
    auto& vorbis = *static_cast<brell_vorbis_t*>(codec.codec_data);
    ogg_packet packet{};

    std::int64_t samples = 0;
    while (const int found = ogg_stream_packetout(&codec.stream, &packet)) {
        if (found < 0) {
            continue; // a page is missing
        }
        if (codec.headers >= header_packets) {
            samples += brell_vorbis_packet_samples(vorbis, packet);
        } else if (vorbis_synthesis_headerin(&vorbis.info, &vorbis.comment, &packet) < 0) {
            return -1;
        } else {
            ++codec.headers;
        }
    }
    codec.codec_time += samples * 1'000'000 / vorbis.info.rate; // libvorbis refuses a rate of 0
    return 0;
}

} // namespace

int brell_vorbis_open(brell_ogg_codec_t& codec) {
    owned<brell_vorbis_t, brell_vorbis_free> vorbis{try_new<brell_vorbis_t>().release()};
    if (!vorbis) {
        return BRELL_ERROR_NO_MEMORY;
    }
    vorbis_info_init(&vorbis->info);
    vorbis_comment_init(&vorbis->comment);

    ogg_packet packet{};
    if (ogg_stream_packetout(&codec.stream, &packet) <= 0 ||
        vorbis_synthesis_headerin(&vorbis->info, &vorbis->comment, &packet) < 0) {
        return BRELL_ERROR_UNSUPPORTED;
    }
    codec.codec_data = vorbis.release();
    codec.read_page = brell_vorbis_read_page;
    codec.free_data = brell_vorbis_free;
    return BRELL_ERROR_NONE;
}
