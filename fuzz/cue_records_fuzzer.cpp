// Shows the bytes as the records of the control pipe. Where they are cut must not matter.
#include "client/control/cue_display.hpp"
#include "fuzz/fuzzer.hpp"

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(data, data + size);
    drov_cue_display_t whole;
    drov_cue_display_t halved;
    std::string shown = drov_cue_display_feed(halved, bytes.substr(0, size / 2));
    shown += drov_cue_display_feed(halved, bytes.substr(size / 2));
    check(shown == drov_cue_display_feed(whole, bytes));
    return 0;
}
