// Start-up, and the one way in which a running instance ends.
#pragma once

#include "client/core/config.hpp"

void drov_setup_initialize();

// The main thread only, at any point from start-up on. The exit status is always 1.
[[noreturn]] void drov_setup_shutdown();

// Any thread: asks the main thread to shut down at its next safe point.
void drov_setup_request_shutdown();
bool drov_setup_is_shutdown_requested();

// A safe point of the main thread: it does not return if a shutdown has been requested.
void drov_setup_shutdown_if_requested();

const char* drov_setup_protocol_name(drov_protocol_t protocol);
