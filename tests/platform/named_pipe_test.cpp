#include "platform/named_pipe.hpp"

#include "tests/support/files.hpp"

#include <array>
#include <gtest/gtest.h>
#include <utility>

namespace {

std::pair<dos_pipe_state_t, bool> peek(const HPIPE& pipe) {
    std::pair<dos_pipe_state_t, bool> answer;
    DosPeekNPipe(pipe, answer.second, answer.first);
    return answer;
}

TEST(named_pipe, serves_one_client_after_another) {
    const unique_name_t id;
    const std::string name = R"(\PIPE\DROV\)" + id.text() + std::string(20, '/'); // the longest it gets
    HPIPE pipe;
    HPIPE client;
    HPIPE second;
    std::array<char, 16> buffer{};
    std::size_t count = 0;

    EXPECT_EQ(DosOpen(name.c_str(), client), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosCreateNPipe(name.c_str(), pipe), NO_ERROR);
    EXPECT_EQ(DosCreateNPipe(name.c_str(), second), ERROR_PIPE_BUSY);
    EXPECT_EQ(peek(pipe).first, NP_STATE_DISCONNECTED);

    ASSERT_EQ(DosOpen(name.c_str(), client), NO_ERROR);
    client.reset();
    EXPECT_EQ(DosConnectNPipe(pipe), ERROR_PIPE_NOT_CONNECTED) << "a client that has left does not count";
    EXPECT_EQ(peek(pipe).first, NP_STATE_LISTENING);

    ASSERT_EQ(DosOpen(name.c_str(), client), NO_ERROR);
    EXPECT_EQ(DosOpen(name.c_str(), second), ERROR_PIPE_BUSY);
    EXPECT_EQ(DosConnectNPipe(pipe), NO_ERROR);
    EXPECT_EQ(DosWrite(pipe, "hello", count), NO_ERROR);
    EXPECT_EQ(peek(pipe), std::pair(NP_STATE_CONNECTED, true));
    EXPECT_EQ(DosRead(client, buffer, count), NO_ERROR);
    EXPECT_EQ(std::string_view(buffer.data(), count), "hello");
    EXPECT_EQ(peek(pipe), std::pair(NP_STATE_CONNECTED, false));

    client.reset();
    EXPECT_EQ(peek(pipe).first, NP_STATE_CLOSING);
    EXPECT_EQ(DosWrite(pipe, "hello", count), ERROR_BROKEN_PIPE);
    DosDisConnectNPipe(pipe);

    ASSERT_EQ(DosOpen(name.c_str(), second), NO_ERROR);
    EXPECT_EQ(DosConnectNPipe(pipe), NO_ERROR);
    pipe.reset();
    EXPECT_EQ(DosRead(second, buffer, count), NO_ERROR);
    EXPECT_EQ(count, 0U);
}

} // namespace
