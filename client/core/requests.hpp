// How other threads ask the main thread for a skip or the shutdown.
#pragma once

// The shutdown routine, the one way in which a running instance ends. It is in client/setup.cpp, and is the
// only call that goes up the folders. The main thread only, at any point from start-up on.
// The exit status is always 1.
[[noreturn]] void drov_setup_shutdown();

// Any thread: asks the main thread to shut down at its next safe point.
void drov_setup_request_shutdown();
bool drov_setup_is_shutdown_requested();

// A safe point of the main thread: it does not return if a shutdown has been requested.
void drov_setup_shutdown_if_requested();

// Any thread: ends the current track after the chunk that is being sent.
void drov_stream_skip();

// For the send loop.
bool drov_stream_is_skip_requested();
void drov_stream_clear_skip();
