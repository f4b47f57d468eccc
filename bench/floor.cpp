// The least that streaming at 128 kbit/s can cost: read, (decode and encode,) write, sleep.
// usage: floor PORT FILE    an MP3 file, or a FLAC file of 16-bit stereo at 44.1 kHz
#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <lame/lame.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// One second divided by the 16,000 bytes of 128 kbit/s. A chunk of 4,096 bytes lasts 256 ms.
constexpr std::chrono::nanoseconds time_per_byte{62'500};

int server = -1;

// Also takes LAME's result as it comes: a negative count is an error and ends the program, as does
// a short write, while 0 means that no frame is ready yet and adds no delay.
void send_and_sleep(const void* bytes, long count) {
    static auto due = std::chrono::steady_clock::now();
    if (count < 0 || write(server, bytes, count) != count) {
        std::exit(1);
    }
    // The due time grows by the length of the audio and not from the current time, so late
    // wake-ups do not add up. After a delay the sleep returns at once until the lost time is made
    // up.
    std::this_thread::sleep_until(due += count * time_per_byte);
}

void pass_on(const char* path) {
    const int file = open(path, O_RDONLY);
    std::array<char, 4096> chunk{};
    for (long count = 0; (count = read(file, chunk.data(), chunk.size())) > 0;) {
        send_and_sleep(chunk.data(), count);
    }
}

FLAC__StreamDecoderWriteStatus encode_frame(const FLAC__StreamDecoder* /*decoder*/, const FLAC__Frame* frame,
                                            const FLAC__int32* const* channels, void* lame) {
    // Sized for the largest block that FLAC allows, and static because that is a lot for the
    // stack.
    static std::array<std::array<short, FLAC__MAX_BLOCK_SIZE>, 2> pcm;
    static std::array<unsigned char, 100'000> mp3;
    const auto count = static_cast<int>(frame->header.blocksize);
    // Narrows 32-bit samples to 16 bits, which loses nothing only because the input is 16-bit.
    std::copy_n(channels[0], count, pcm[0].begin());
    std::copy_n(channels[1], count, pcm[1].begin());
    send_and_sleep(mp3.data(), lame_encode_buffer(static_cast<lame_t>(lame), pcm[0].data(), pcm[1].data(),
                                                  count, mp3.data(), mp3.size()));
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void reencode(const char* path) {
    lame_t lame = lame_init();
    // Must agree with time_per_byte, which sets the pace of the sending.
    lame_set_brate(lame, 128);
    lame_init_params(lame);
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    const auto on_error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
        std::exit(1);
    };
    // The LAME handle travels as client data and comes back as the last argument of encode_frame.
    // The sleep in that callback is what holds the decoder to real time.
    FLAC__stream_decoder_init_file(decoder, path, encode_frame, nullptr, on_error, lame);
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    // Written directly and not through send_and_sleep, so that it takes up no audio time.
    constexpr std::string_view login = "SOURCE /floor HTTP/1.0\r\n\r\n";
    const sockaddr_in address{AF_INET, htons(std::atoi(argv[1])), {htonl(INADDR_LOOPBACK)}, {}};
    server = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        write(server, login.data(), login.size()) < 0) {
        return 1;
    }
    (std::string_view(argv[2]).ends_with(".flac") ? reencode : pass_on)(argv[2]);
}
