// Memory that is wiped before it is given back: for the buffers that typed keys pass
// through, since a password's keys are among them.
#pragma once

#include <cstddef>
#include <memory>

namespace kelu {

// Zeroes memory so that the compiler cannot leave it out.
void wipe_memory(void* data, std::size_t size);

template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, std::size_t count) {
        wipe_memory(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }

    template <class U>
    bool operator==(const WipingAllocator<U>&) const {
        return true;
    }
};

}  // namespace kelu
