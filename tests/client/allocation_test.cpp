/*
 * Replaces malloc and realloc by versions that count their calls, and can make malloc fail, then
 * measures the client code with them. A test reads the counter before and after a piece of work
 * and judges the difference, once a first run has filled the buffers that are kept. Counter and
 * switch belong to the calling thread, so what other threads allocate does not disturb them.
 */
#include "client/audio/reencode.hpp"
#include "client/send_loop.hpp"
#include "tests/client/fixture.hpp"
#include "tests/support/ogg_pages.hpp"

#include <cstddef>

namespace {

thread_local std::size_t allocations = 0;
thread_local bool is_out_of_memory = false;

} // namespace

// The C library's own entry points, through which the replacements reach the real allocator
// without calling themselves.
extern "C" void* __libc_malloc(std::size_t size);               // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void* block, std::size_t size); // NOLINT(bugprone-reserved-identifier)

extern "C" void* malloc(std::size_t size) {
    ++allocations;
    return is_out_of_memory ? nullptr : __libc_malloc(size);
}

extern "C" void* realloc(void* ptr, std::size_t size) {
    ++allocations;
    return __libc_realloc(ptr, size);
}

namespace {

using allocation = module_fixture_t;

TEST_F(allocation, the_first_connection_record_too_is_null_without_memory) {
    is_out_of_memory = true;
    const brell_t* record = brell_new();
    // Reset before the check, which may allocate for itself.
    is_out_of_memory = false;
    EXPECT_EQ(record, nullptr);
}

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
            // Read after the track is made and opened, so that only the playing counts.
            const std::size_t before = allocations;
            EXPECT_EQ(drov_stream_play(config, *input), 0);
            return allocations - before;
        };
        count_for(0.3); // mounts, and makes the encoder
        const std::size_t for_few_chunks = count_for(0.3);
        // A count of zero would mean that the replacements are not in use, and the next check
        // would prove nothing.
        EXPECT_GT(for_few_chunks, 0U);
        // Twenty chunks more. A buffer that is kept may have to grow once or twice.
        EXPECT_LE(count_for(2.3), for_few_chunks + 2) << kind.format;
    }
    drov_metadata_shutdown();
}

TEST_F(allocation, nothing_piles_up_behind_a_vorbis_header_that_was_refused) {
    std::string file = audio_bytes({.format = "ogg", .seconds = 60});
    // The type byte stays and the letter after it changes, so the length is the same but the
    // comment header is no longer one. New checksums keep the page itself valid.
    file = with_ogg_checksums(file.replace(file.find("\3vorbis"), 2, "\3x"));
    const recording_server_t server;
    const owned<brell_t, brell_free> record{brell_new()};
    brell_set_port(record.get(), server.port());
    brell_set_password(record.get(), "secret");
    brell_set_mount(record.get(), "/drov");
    ASSERT_EQ(brell_open(record.get()), BRELL_ERROR_NONE);

    const auto send = [&](std::string_view bytes) {
        const std::size_t before = allocations;
        for (std::size_t at = 0; at < bytes.size(); at += 1000) {
            EXPECT_EQ(brell_send(record.get(), bytes_of(bytes.substr(at, 1000))), BRELL_ERROR_NONE);
        }
        return allocations - before;
    };
    // The first eighth may allocate freely; the other seven, sent in pieces of 1000 bytes, may do
    // so twice in all.
    send(std::string_view(file).substr(0, file.size() / 8));
    EXPECT_LE(send(std::string_view(file).substr(file.size() / 8)), 2U);
    EXPECT_TRUE(wait_until([&] { return server.audio() == file; }));
}

} // namespace
