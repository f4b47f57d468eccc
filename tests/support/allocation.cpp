#include "tests/support/allocation.hpp"

#include <cstddef>
#include <new>

namespace {

thread_local int allocations_left = -1;

bool may_allocate() {
    return allocations_left < 0 || (allocations_left > 0 && allocations_left-- > 0);
}

} // namespace

void allow_allocations(int count) {
    allocations_left = count;
}

// These forward to the ordinary operators, so the ordinary deletes still match.
void* operator new(std::size_t size,
                   const std::nothrow_t& /*tag*/) noexcept { // NOLINT(misc-new-delete-overloads)
    return may_allocate() ? operator new(size) : nullptr;
}

void* operator new[](std::size_t size,
                     const std::nothrow_t& /*tag*/) noexcept { // NOLINT(misc-new-delete-overloads)
    return may_allocate() ? operator new[](size) : nullptr;
}
