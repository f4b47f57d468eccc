// Owners for resources, and allocation that answers "out of memory" instead of ending the process.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

template <auto Release>
struct releaser_t {
    template <typename T>
    void operator()(T* resource) const {
        Release(resource);
    }
};

// Owns a resource that a function of its own releases.
template <typename T, auto Release>
using owned = std::unique_ptr<T, releaser_t<Release>>;

// A record with its default values, or none when memory runs out.
template <typename T>
std::unique_ptr<T> try_new() {
    return std::unique_ptr<T>(new (std::nothrow) T());
}

// An uninitialised array, or none when memory runs out.
template <typename T>
std::unique_ptr<T[]> try_new_array(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// For state that other threads may still use while the process exits: it is never destroyed. It takes no
// memory from the heap, so the first use cannot fail.
template <typename T>
T& immortal() {
    alignas(T) static std::byte storage[sizeof(T)];
    static T& instance = *new (storage) T();
    return instance;
}
