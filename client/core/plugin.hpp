// A plug-in works on the decoded audio on its way to the encoders. Only the main thread calls it.
#pragma once

#include "client/core/input.hpp"
#include "client/core/pcm.hpp"

struct drov_plugin_t {
    const char* name;

    // Once, at start-up. A negative answer removes the plug-in, and nothing more of it is called.
    int (*init)();

    // Before the first chunk of every track, as long as any stream re-encodes. The record lasts until the
    // track's last chunk, and always has the sample rate of the latest.
    void (*new_track)(const drov_input_t& input);

    // Works in place on a chunk that is not empty. Answers how many samples at its start are to be sent.
    int (*process)(drov_pcm_t chunk);

    // Also when start-up ends before `init`.
    void (*shutdown)();
};
