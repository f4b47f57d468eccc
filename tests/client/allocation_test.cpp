#include "client/decode/reencode.hpp"
#include "client/send_loop.hpp"
#include "tests/client/fixture.hpp"

#include <cstddef>

namespace {

thread_local std::size_t allocations = 0;

} // namespace

extern "C" void* __libc_malloc(std::size_t size); // NOLINT(bugprone-reserved-identifier)

extern "C" void* malloc(std::size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

namespace {

using allocation = module_fixture_t;

TEST_F(allocation, the_send_loop_makes_none_for_a_chunk) {
    const recording_server_t server;
    drov_stream_t& stream = config.streams[0];
    stream.connection.reset(brell_new());
    brell_set_port(stream.connection.get(), server.port());
    brell_set_password(stream.connection.get(), "secret");
    brell_set_mount(stream.connection.get(), "/drov");
    brell_set_format(stream.connection.get(), BRELL_FORMAT_MP3);
    stream.reencode = true;
    stream.bitrate = 320;
    drov_reencode_init();

    for (const track_t& kind : {track_t{.options = {"-b:a", "320k"}}, track_t{"flac"}}) {
        const auto count_for = [&](double seconds) {
            track_t track = kind;
            track.seconds = seconds;
            EXPECT_TRUE(open(audio_bytes(track)));
            const std::size_t before = allocations;
            EXPECT_EQ(drov_stream_play(config, *input), 0);
            return allocations - before;
        };
        count_for(0.3); // mounts, and makes the encoder
        const std::size_t for_few_chunks = count_for(0.3);
        EXPECT_GT(for_few_chunks, 0U);
        // Twenty chunks more. A buffer that is kept may have to grow once or twice.
        EXPECT_LE(count_for(2.3), for_few_chunks + 2) << kind.format;
    }
    drov_metadata_shutdown();
}

} // namespace
