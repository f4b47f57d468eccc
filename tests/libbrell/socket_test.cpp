#include "libbrell/socket/socket.hpp"

#include "libbrell/socket/resolver.hpp"
#include "tests/support/files.hpp"
#include "tests/support/recording_server.hpp"

#include <array>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <thread>

namespace {

TEST(socket, listens_accepts_and_carries_lines) {
    brell_sock_init();
    const descriptor_t listener = brell_sock_bind(0, "localhost");
    ASSERT_TRUE(brell_sock_listen(listener.get(), 0));
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
    const std::uint16_t port = ntohs(address.sin_port);
    EXPECT_FALSE(brell_sock_bind(port, "127.0.0.1"));

    descriptor_t client = brell_sock_connect_timeout("localhost", port, 0);
    std::array<char, 6> small{};
    const descriptor_t accepted = brell_sock_accept(listener.get(), small);
    EXPECT_STREQ(small.data(), "127.0");

    const std::string long_text(1024, 'x');
    const std::array pieces{bytes_of("ab"), bytes_of(""), bytes_of("c\r\n")};
    EXPECT_EQ(brell_sock_write_vector(client.get(), pieces), 5);
    EXPECT_EQ(brell_sock_printf(client.get(), "%s\n", long_text.c_str()), 1025);
    EXPECT_TRUE(brell_sock_write_string(client.get(), "1234567\nunfinished"));
    EXPECT_EQ(brell_sock_write(client.get(), {}), -1);
    brell_sock_close(client);

    std::array<char, 2000> line{};
    EXPECT_TRUE(brell_sock_read_line(accepted.get(), line));
    EXPECT_STREQ(line.data(), "abc");
    EXPECT_TRUE(brell_sock_read_line(accepted.get(), line));
    EXPECT_EQ(line.data(), long_text);
    EXPECT_TRUE(brell_sock_read_line(accepted.get(), small));
    EXPECT_STREQ(small.data(), "12345");
    EXPECT_TRUE(brell_sock_read_line(accepted.get(), small));
    EXPECT_STREQ(small.data(), "7");
    EXPECT_FALSE(brell_sock_read_line(accepted.get(), line));
}

TEST(socket, tells_a_busy_socket_from_a_failure_for_each_thread) {
    const recording_server_t server;
    const descriptor_t client = brell_sock_connect_nonblocking("127.0.0.1", server.port());
    EXPECT_TRUE(brell_sock_in_progress(brell_sock_error()));
    EXPECT_EQ(brell_sock_connected(client.get(), -1), BRELL_SOCK_CONNECTED);
    EXPECT_EQ(brell_sock_set_nodelay(client.get()), 0);
    std::array<std::uint8_t, 1> byte{};
    EXPECT_EQ(brell_sock_read(client.get(), byte), -1);

    std::thread([] {
        std::uint16_t port = 0;
        const descriptor_t deaf = bind_loopback(port);
        EXPECT_FALSE(brell_sock_connect_timeout("127.0.0.1", port, 5));
        EXPECT_FALSE(brell_sock_recoverable(brell_sock_error()));
        EXPECT_FALSE(brell_sock_connect_timeout("", port, 5))
            << "a connect that never began is no connection";
        brell_sock_set_error(BRELL_SOCK_TRY_AGAIN);
        EXPECT_EQ(brell_sock_error(), BRELL_SOCK_TRY_AGAIN);
    }).join();
    EXPECT_EQ(brell_sock_error(), BRELL_SOCK_WOULD_BLOCK);
    EXPECT_FALSE(brell_sock_recoverable(BRELL_SOCK_ALREADY));
    EXPECT_EQ(brell_sock_set_nonblocking(client.get(), 2), -1);
}

TEST(resolver, looks_up_only_what_is_not_yet_of_the_wanted_kind) {
    brell_sock_init();
    std::array<char, 64> text{};
    EXPECT_STREQ(brell_resolver_get_address("localhost", text), "127.0.0.1");
    EXPECT_STREQ(brell_resolver_get_address("192.0.2.1", std::span{text}.first(6)), "192.0");
    EXPECT_STREQ(brell_resolver_get_name("some.name", text), "some.name");
    ASSERT_NE(brell_resolver_get_name("127.0.0.1", text), nullptr);
    EXPECT_FALSE(brell_resolver_is_address(text.data()));
}

} // namespace
