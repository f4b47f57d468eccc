// The control channel: the '/' switches, and the thread through which a second invocation reaches us.
#pragma once

#include <string_view>

// A command line with a client command is carried out here, and the process ends.
// Any other makes this process the instance of its id, or ends it if that exists already.
void drov_control_init();

// Offers the text to whoever watches. It only copies, and never waits for the pipe.
void drov_control_publish_cue(std::string_view text);
