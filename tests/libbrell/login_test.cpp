#include "libbrell/login.hpp"

#include "build_settings.hpp"
#include "libbrell/socket/socket.hpp"
#include "tests/libbrell/fixture.hpp"
#include "tests/support/allocation.hpp"
#include "tests/support/files.hpp"
#include "tests/support/interval_timer.hpp"

#include <gmock/gmock.h>
#include <sys/socket.h>

namespace {

struct login : brell_fixture_t {
    std::string login_over(unsigned protocol) {
        brell_set_protocol(record, protocol);
        EXPECT_EQ(brell_open(record), BRELL_ERROR_NONE);
        EXPECT_EQ(brell_get_connected(record), BRELL_ERROR_CONNECTED);
        const source_t source = finish();
        EXPECT_EQ(source.port, server.port() + (protocol == BRELL_PROTOCOL_ICY ? 1 : 0));
        return source.login;
    }

    std::string update_over(unsigned protocol) {
        const brell_dictionary_t song{brell_metadata_new()};
        brell_metadata_add(song.get(), "song", "A - b&c");
        brell_set_protocol(record, protocol);
        const std::size_t before = server.totals().updates;
        EXPECT_EQ(brell_metadata_update(record, song.get()), BRELL_ERROR_NONE);
        return wait_until([&] { return server.totals().updates > before; }) ? server.updates().back().request
                                                                            : "";
    }
};

TEST_F(login, a_bare_record_announces_the_defaults) {
    const std::string url = BRELL_DEFAULT_URL;
    EXPECT_EQ(
        login_over(BRELL_PROTOCOL_HTTP),
        "SOURCE /live HTTP/1.0\r\nAuthorization: Basic c291cmNlOnNlY3JldA==\r\nUser-Agent: libbrell/2.2.2\r\n"
        "Content-Type: audio/mpeg\r\npal-name: no name\r\npal-public: 0\r\n\r\n");
    EXPECT_EQ(login_over(BRELL_PROTOCOL_XAUDIOCAST),
              "SOURCE secret /live\nx-audiocast-name: unnamed\nx-audiocast-url: " + url +
                  "\nx-audiocast-genre: palimar\nx-audiocast-bitrate: 0\nx-audiocast-public: 0\n"
                  "x-audiocast-description: Broadcasting with the palimar streaming media server!\n\n");
    EXPECT_EQ(login_over(BRELL_PROTOCOL_ICY),
              "secret\nicy-name:unnamed\nicy-url:" + url +
                  "\nicy-irc:\nicy-aim:\nicy-icq:\nicy-pub:0\nicy-genre:palimar\nicy-br:0\n\n");
}

TEST_F(login, every_text_is_sent_whole_and_on_one_line) {
    const std::string name(1500, 'n');
    brell_set_name(record, name.c_str());
    brell_set_url(record, "u\nl");
    brell_set_genre(record, "g\r%s");
    brell_set_description(record, "two\r\n\r\nlines");
    brell_set_dumpfile(record, "d\nf");
    brell_set_agent(record, "a\ng");
    brell_set_public(record, 1);
    brell_set_audio_info(record, "bitrate", "12\n8");
    brell_set_audio_info(record, "channels", "2");

    EXPECT_EQ(login_over(BRELL_PROTOCOL_HTTP),
              "SOURCE /live HTTP/1.0\r\nAuthorization: Basic c291cmNlOnNlY3JldA==\r\nUser-Agent: a g\r\n"
              "Content-Type: audio/mpeg\r\npal-name: " +
                  name +
                  "\r\npal-public: 1\r\npal-url: u l\r\npal-genre: g %s\r\n"
                  "pal-audio-info: bitrate=12%0a8;channels=2\r\npal-description: two    lines\r\n\r\n");
    EXPECT_EQ(
        login_over(BRELL_PROTOCOL_XAUDIOCAST),
        "SOURCE secret /live\nx-audiocast-name: " + name +
            "\nx-audiocast-url: u l\nx-audiocast-genre: g %s\nx-audiocast-bitrate: 12 8\n"
            "x-audiocast-public: 1\nx-audiocast-description: two    lines\nx-audiocast-dumpfile: d f\n\n");
    EXPECT_EQ(login_over(BRELL_PROTOCOL_ICY),
              "secret\nicy-name:" + name +
                  "\nicy-url:u l\nicy-irc:\nicy-aim:\nicy-icq:\nicy-pub:1\nicy-genre:g %s\nicy-br:12 8\n\n");
}

TEST_F(login, updates_encode_no_more_of_password_and_mount_than_they_must) {
    brell_set_password(record, "p&#\t @%+");
    brell_set_mount(record, "/a b.mp3");
    brell_set_agent(record, "a\r\ng");
    EXPECT_EQ(update_over(BRELL_PROTOCOL_HTTP),
              "GET /admin/metadata?mode=updinfo&mount=/a%20b.mp3&song=A%20%2d%20b%26c HTTP/1.0\r\n"
              "User-Agent: a  g\r\nAuthorization: Basic c291cmNlOnAmIwkgQCUr\r\n\r\n");
    EXPECT_EQ(
        update_over(BRELL_PROTOCOL_XAUDIOCAST),
        "GET /admin.cgi?mode=updinfo&pass=p%26%23%09%20@%+&mount=/a%20b.mp3&song=A%20%2d%20b%26c HTTP/1.0\r\n"
        "User-Agent: a  g\r\n\r\n");
    EXPECT_EQ(update_over(BRELL_PROTOCOL_ICY),
              "GET /admin.cgi?mode=updinfo&pass=p%26%23%09%20@%+&song=A%20%2d%20b%26c HTTP/1.0\r\n"
              "User-Agent: a  g (Mozilla compatible)\r\n\r\n");

    const brell_dictionary_t empty{brell_metadata_new()};
    EXPECT_EQ(brell_metadata_update(record, empty.get()), BRELL_ERROR_NO_MEMORY);
    EXPECT_EQ(brell_metadata_update(record, nullptr), BRELL_ERROR_BAD_ARGUMENTS);
}

TEST_F(login, bad_parameters_are_refused_before_connecting) {
    brell_set_password(record, "two\nlines");
    brell_set_protocol(record, BRELL_PROTOCOL_ICY);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_BAD_ARGUMENTS);
    brell_set_password(record, nullptr);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_BAD_ARGUMENTS);
    brell_set_password(record, "secret");
    brell_set_format(record, BRELL_FORMAT_OGG);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_UNSUPPORTED);
    brell_set_protocol(record, BRELL_PROTOCOL_HTTP);
    brell_set_mount(record, "/a\rb");
    EXPECT_EQ(brell_open(record), BRELL_ERROR_BAD_ARGUMENTS);

    brell_set_mount(record, "/live");
    brell_set_password(record, "two\nlines"); // harmless in base64
    EXPECT_THAT(login_over(BRELL_PROTOCOL_HTTP), testing::HasSubstr("Content-Type: application/ogg\r\n"));
    EXPECT_EQ(server.totals().logins, 1U);
}

TEST_F(login, each_answer_has_its_code_and_leaves_the_record_reusable) {
    const struct {
        unsigned protocol;
        server_rules_t rules;
        int code;
    } cases[] = {
        {BRELL_PROTOCOL_HTTP,
         {.answer = "HTTP/1.0 299 Fine\r\nA: b\r\n\r\n", .piece_size = 1},
         BRELL_ERROR_NONE},
        {BRELL_PROTOCOL_HTTP,
         {.answer = "HTTP/1.0 200 OK\n" + std::string(60000, 'x') + "\n\n"},
         BRELL_ERROR_NONE},
        {BRELL_PROTOCOL_HTTP,
         {.answer = "HTTP/1.0 200 OK\n" + std::string(70000, 'x') + "\n\n"},
         BRELL_ERROR_SOCKET},
        {BRELL_PROTOCOL_HTTP, {.answer = "HTTP/1.0 199 OK\r\n\r\n"}, BRELL_ERROR_LOGIN},
        {BRELL_PROTOCOL_HTTP, {.answer = "HTTP/1.0 300 OK\r\n\r\n"}, BRELL_ERROR_LOGIN},
        {BRELL_PROTOCOL_HTTP, {.answer = "HTTP/1.0 200\r\n\r\n"}, BRELL_ERROR_LOGIN},
        {BRELL_PROTOCOL_HTTP, {.answer = "HTTP/1.0 200 OK\r\n", .hangs_up = true}, BRELL_ERROR_SOCKET},
        {BRELL_PROTOCOL_HTTP, {.answer = ""}, BRELL_ERROR_SOCKET},
        {BRELL_PROTOCOL_HTTP,
         {.answer = std::string(9000, 'x') + " 200 OK\n\n", .piece_size = 1},
         BRELL_ERROR_SOCKET},
        {BRELL_PROTOCOL_XAUDIOCAST, {.answer = "all is OK here\n\nand more"}, BRELL_ERROR_NONE},
        {BRELL_PROTOCOL_ICY, {.answer = "invalid password\n\n"}, BRELL_ERROR_LOGIN},
    };
    record->timeout_seconds = 2;
    const interval_timer_t timer;
    const std::size_t descriptors = count_entries("/proc/self/fd");
    for (const auto& [protocol, rules, code] : cases) {
        SCOPED_TRACE(rules.answer->substr(0, 30));
        server.follow(rules);
        brell_set_protocol(record, protocol);
        EXPECT_EQ(brell_open(record), code);
        EXPECT_EQ(record->error, code);
        EXPECT_EQ(brell_close(record), code == BRELL_ERROR_NONE ? BRELL_ERROR_NONE : BRELL_ERROR_UNCONNECTED);
        EXPECT_TRUE(wait_until([&] { return count_entries("/proc/self/fd") == descriptors; }));
    }
    server.follow({});
    EXPECT_EQ(brell_open(record), BRELL_ERROR_NONE);
}

TEST_F(login, a_server_that_refuses_or_ignores_the_connect_cannot_be_connected) {
    std::uint16_t port = 0;
    const descriptor_t socket = bind_loopback(port);
    const brell_dictionary_t song{brell_metadata_new()};
    brell_metadata_add(song.get(), "song", "x");
    brell_set_port(record, port);
    record->timeout_seconds = 1;
    const interval_timer_t timer;
    EXPECT_EQ(brell_open(record), BRELL_ERROR_NO_CONNECT);

    // Once its backlog is full, a listener leaves further connects unanswered.
    ASSERT_EQ(listen(socket.get(), 0), 0);
    const descriptor_t first = brell_sock_connect_timeout("127.0.0.1", port, 0);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_NO_CONNECT);
    EXPECT_EQ(brell_metadata_update(record, song.get()), BRELL_ERROR_NO_CONNECT);
    EXPECT_STREQ(brell_get_error(record), "Couldn't connect");

    brell_set_host(record, "a..b"); // malformed, so no name server is asked
    brell_set_port(record, server.port());
    EXPECT_EQ(brell_open(record), BRELL_ERROR_NO_CONNECT);
}

TEST_F(login, a_non_blocking_record_gets_there_step_by_step) {
    EXPECT_EQ(brell_get_nonblocking(record), 0);
    record->nonblocking = true;
    server.follow({.answer = ""});
    EXPECT_EQ(brell_open(record), BRELL_ERROR_BUSY);
    EXPECT_EQ(brell_open(record), BRELL_ERROR_CONNECTED);
    EXPECT_EQ(brell_close(record), BRELL_ERROR_NONE);

    server.follow({.piece_size = 1});
    EXPECT_THAT(brell_open(record), testing::AnyOf(BRELL_ERROR_BUSY, BRELL_ERROR_NONE));
    EXPECT_TRUE(wait_until([&] { return brell_get_connected(record) != BRELL_ERROR_BUSY; }));
    EXPECT_EQ(brell_get_connected(record), BRELL_ERROR_CONNECTED);
}

TEST_F(login, running_out_of_memory_at_any_point_leaves_the_record_unconnected) {
    const int failures = failures_until_memory_suffices([&] {
        const int result = brell_open(record);
        EXPECT_EQ(record->state,
                  result == BRELL_ERROR_NONE ? BRELL_STATE_CONNECTED : BRELL_STATE_UNCONNECTED);
        EXPECT_EQ(static_cast<bool>(record->socket), result == BRELL_ERROR_NONE);
        return result == BRELL_ERROR_NONE;
    });
    EXPECT_GT(failures, 10);
}

} // namespace
