// Memory for deciphered and typed text: pages locked against swap where the system lets
// a process lock them (RLIMIT_MEMLOCK), never written into a core dump, and wiped before
// they are given back. Small blocks come from shared locked pages, so that a thousand
// short lines do not each cost a locked page. One thread uses it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kelu {

// A block of at least size bytes, aligned for any object; throws std::bad_alloc.
void* locked_allocate(std::size_t size);
// Wipes the block of that size and gives it back.
void locked_free(void* block, std::size_t size) noexcept;
// False once the system refused to lock some of it: those pages are still kept out of
// core dumps and wiped, but may be swapped.
bool memory_locked();

template <class T>
struct LockedAllocator {
    using value_type = T;

    LockedAllocator() = default;
    template <class U>
    LockedAllocator(const LockedAllocator<U>&) {}

    T* allocate(std::size_t count) { return static_cast<T*>(locked_allocate(count * sizeof(T))); }
    void deallocate(T* data, std::size_t count) noexcept { locked_free(data, count * sizeof(T)); }

    template <class U>
    bool operator==(const LockedAllocator<U>&) const {
        return true;
    }
};

// Bytes of deciphered or typed text.
using LockedString = std::basic_string<char, std::char_traits<char>, LockedAllocator<char>>;
// Lines of such text, the list itself in locked memory too.
using LockedLines = std::vector<LockedString, LockedAllocator<LockedString>>;

// An object that lives in locked memory as a whole, so that what it holds inline (the
// short text a string keeps in itself) is locked and wiped too.
template <class T>
struct LockedDelete {
    void operator()(T* object) const noexcept {
        object->~T();
        locked_free(object, sizeof(T));
    }
};
template <class T>
using LockedPtr = std::unique_ptr<T, LockedDelete<T>>;

template <class T, class... Args>
LockedPtr<T> make_locked(Args&&... args) {
    void* block = locked_allocate(sizeof(T));
    try {
        return LockedPtr<T>(new (block) T(std::forward<Args>(args)...));
    } catch (...) {
        locked_free(block, sizeof(T));
        throw;
    }
}

// Wipes a text in ordinary memory (a temporary a deciphered line passed through).
void wipe_text(std::string& text) noexcept;

}  // namespace kelu
