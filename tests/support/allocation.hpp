// Makes the allocations that may answer "out of memory" do so. Linking allocation.cpp installs the hook.
#pragma once

// From now on this thread gets that many more; a negative number means no limit.
void allow_allocations(int count);

// Runs the attempt with 0, 1, 2, … allocations allowed until it succeeds. Answers how often it failed.
template <typename Attempt>
int failures_until_memory_suffices(Attempt succeeds) {
    for (int allowed = 0; allowed < 1000; ++allowed) {
        allow_allocations(allowed);
        const bool done = succeeds();
        allow_allocations(-1);
        if (done) {
            return allowed;
        }
    }
    return -1;
}
