// Reads the bytes as an ID3v2 tag, which comes in small pieces.
#include "client/core/config.hpp"
#include "client/readers/id3.hpp"
#include "fuzz/fuzzer.hpp"

#include <algorithm>

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    drov_config().background = true;

    drov_bytes_t rest(data, size);
    drov_input_t input;
    // The input only points at `rest`, which shrinks with each read.
    input.data = &rest;
    input.read = [](drov_input_t& self, drov_buffer_t buffer) {
        auto& bytes = *static_cast<drov_bytes_t*>(self.data);
        // At most 37 bytes go out per call, so 100 bytes arrive as 37, 37 and 26 if the buffer has
        // room, and then 0 marks the end.
        const std::size_t count = std::min({bytes.size(), buffer.size(), std::size_t{37}});
        std::copy_n(bytes.begin(), count, buffer.begin());
        bytes = bytes.subspan(count);
        return static_cast<int>(count);
    };
    drov_id3v2_parse(input);
    return 0;
}
