/*
 * Records the command line and the start folder before initialization, then gives the
 * configuration to the track loop.
 */
#include "client/core/config.hpp"
#include "client/core/util.hpp"
#include "client/setup.hpp"
#include "client/track_loop.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
    process_init();
    drov_util_set_args(argc, argv);
    drov_util_keep_start_folder();
    drov_setup_initialize();
    drov_stream_loop(drov_config());
}
