// The process as a whole: its standard descriptors, its signals and its memory.
#pragma once

// Call once, first in main. From then on a write to a closed pipe fails instead of ending the process, and
// descriptors 0 to 2 are taken, so that no socket or semaphore receives what is meant for the console.
void process_init();

// Calls the handler for every SIGINT, SIGTERM and, unless that is ignored (nohup), SIGHUP.
// Call once, before any other thread exists.
// The handler runs on a thread that does nothing else, so it interrupts nobody in the middle of a lock,
// and a library that installs signal handlers of its own cannot take the signals away.
bool process_catch_interrupt(void (*handler)());

// Gives freed memory back to the system. The allocator alone keeps whatever lies below a block in use.
void process_release_memory();
