// Sends the bytes through the Ogg stream format if they begin like Ogg, and else through the MP3 one.
#include "fuzz/fuzzer.hpp"
#include "libbrell/connection.hpp"
#include "libbrell/mp3_format.hpp"
#include "libbrell/ogg_format.hpp"
#include "platform/owned.hpp"
#include "tests/support/ogg_pages.hpp"

#include <array>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// What reaches the server, and the time it counts for.
std::pair<std::string, std::uint64_t> send_in_pieces(std::string_view bytes, std::size_t piece_size) {
    std::array<int, 2> ends{};
    check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends.data()) == 0);
    const descriptor_t server{ends[0]};
    const owned<brell_t, brell_free> record{brell_new()};
    // The record gets one end of a local socket pair and is declared connected, so no server or
    // login is needed.
    record->socket = descriptor_t{ends[1]};
    record->state = BRELL_STATE_CONNECTED;
    // Nothing reads the other end until all the bytes are sent, so a blocking write would wait for
    // ever once the socket is full.
    record->nonblocking = true;
    check((bytes.starts_with("OggS") ? brell_ogg_open(*record) : brell_mp3_open(*record)) ==
          BRELL_ERROR_NONE);

    // The piece size must not be 0 unless there are no bytes, or the loop would never move on.
    for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
        const std::uint64_t before = record->senttime;
        check(brell_send(record.get(), brell_text_bytes(bytes.substr(at, piece_size))) == BRELL_ERROR_NONE);
        check(record->senttime >= before);
    }

    std::string received;
    std::array<char, 4096> buffer{};
    for (ssize_t count = 0; (count = read(server.get(), buffer.data(), buffer.size())) > 0;) {
        received.append(buffer.data(), count);
        // Reading has made room in the socket, and the empty send lets the record go on with
        // output it still holds.
        brell_send(record.get(), {});
    }
    return {received, record->senttime};
}

} // namespace

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = with_ogg_checksums({data, data + size});
    // Pieces are 1 to 500 bytes long: an input of 1234 bytes is cut into pieces of 235.
    const auto in_pieces = send_in_pieces(bytes, 1 + size % 500);
    // A format may leave bytes out but must not add any.
    check(in_pieces.first.size() <= size);
    // Sent in one go, the same bytes must give the same output and the same time.
    check(in_pieces == send_in_pieces(bytes, size));
    return 0;
}
