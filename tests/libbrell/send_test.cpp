#include "libbrell/send.hpp"

#include "libbrell/clock/clock.hpp"
#include "tests/libbrell/fixture.hpp"
#include "tests/support/audio.hpp"
#include "tests/support/files.hpp"
#include "tests/support/interval_timer.hpp"

namespace {

using sending = brell_fixture_t;

TEST_F(sending, what_a_busy_socket_leaves_is_queued_and_goes_first) {
    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    record->nonblocking = true;
    server.follow({.reads = false});

    std::string sent;
    for (unsigned seed = 0; record->wqueue.length < 100'000; ++seed) {
        const std::string piece = random_bytes(9001, seed);
        ASSERT_EQ(brell_send_raw(record, bytes_of(piece)), 9001);
        sent += piece;
    }
    EXPECT_EQ(brell_send_raw(record, {}), BRELL_ERROR_BUSY);

    server.follow({});
    EXPECT_TRUE(wait_until([&] { return brell_send(record, {}) == BRELL_ERROR_NONE; }));
    EXPECT_EQ(record->wqueue.head, nullptr);
    EXPECT_TRUE(finish().audio == sent);
}

TEST_F(sending, what_is_queued_at_the_close_does_not_go_out_on_the_next_connection) {
    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    ASSERT_EQ(brell_queue_append(record->wqueue, bytes_of(plain_frames(1, 'x'))), BRELL_ERROR_NONE);
    brell_close(record);

    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    brell_send(record, bytes_of(plain_frames(1)));
    const source_t source = finish();
    EXPECT_TRUE(source.login.starts_with("SOURCE ") && source.audio == plain_frames(1));
}

TEST_F(sending, a_server_that_stops_reading_or_hangs_up_is_a_socket_error) {
    const std::string frames = plain_frames(100);
    const auto send_until_it_fails = [&] {
        int result = BRELL_ERROR_NONE;
        for (const double deadline = now() + 40; result == BRELL_ERROR_NONE && now() < deadline;) {
            result = brell_send(record, bytes_of(frames));
        }
        return result;
    };
    record->timeout_seconds = 1;
    const interval_timer_t timer;

    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    server.follow({.reads = false});
    EXPECT_EQ(send_until_it_fails(), BRELL_ERROR_SOCKET);
    EXPECT_EQ(record->wqueue.length, 0U);
    EXPECT_EQ(brell_close(record), BRELL_ERROR_NONE);

    server.follow({.hangs_up = true});
    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    EXPECT_EQ(send_until_it_fails(), BRELL_ERROR_SOCKET);
    brell_close(record);
    EXPECT_EQ(brell_send(record, bytes_of(frames)), BRELL_ERROR_UNCONNECTED);
    EXPECT_STREQ(brell_get_error(record), "Not connected");
}

TEST_F(sending, sync_waits_for_the_audio_sent_on_this_connection_only) {
    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    brell_send(record, bytes_of(plain_frames(10'000))); // over four minutes, which the close must forget
    brell_close(record);
    brell_sync(record);

    ASSERT_EQ(brell_open(record), BRELL_ERROR_NONE);
    const std::uint64_t start = brell_time_ms();
    brell_send(record, bytes_of(plain_frames(10)));
    brell_sync(record);
    EXPECT_GE(brell_time_ms() - start, 261U);
    EXPECT_GE(record->starttime, start);
    EXPECT_EQ(record->senttime, 261'220U);
}

TEST(clock, counts_the_wraps_of_the_counter) {
    EXPECT_EQ(brell_time_widen(0, 0xFFFFFFF0), 0xFFFFFFF0U);
    EXPECT_EQ(brell_time_widen(0x7FFFFFFF, 0x80000000), 0x80000000U);
    EXPECT_EQ(brell_time_widen(0xFFFFFFF0, 0x10), 0x1'00000010U);
    EXPECT_EQ(brell_time_widen(0x1'00000010, 0x20), 0x1'00000020U);
    EXPECT_EQ(brell_time_widen(0x1'90000000, 0x20), 0x2'00000020U);
}

} // namespace
