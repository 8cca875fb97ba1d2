// Memory for secrets: bytes wiped whenever they are freed, and a locked buffer for the
// password and the key.
#pragma once

#include <cstddef>
#include <new>
#include <span>
#include <string_view>

#include <sodium.h>

#include "base/secrets/wiping_allocator.h"

namespace kelu::cipher {

// Zeroes memory that held a secret, in a way the compiler may not leave out.
inline void wipe_bytes(void* memory, std::size_t size) { wipe_memory(memory, size); }

using ByteView = std::span<const unsigned char>;

// The same bytes seen as the base sees the bytes of a file, and back.
inline std::string_view chars(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
inline ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A fixed-capacity buffer in locked memory (sodium_malloc), wiped when freed.
class LockedBytes {
public:
    explicit LockedBytes(std::size_t capacity)
        : data_(static_cast<unsigned char*>(sodium_malloc(capacity == 0 ? 1 : capacity))),
          capacity_(capacity) {
        if (data_ == nullptr) throw std::bad_alloc();
    }
    ~LockedBytes() {
        wipe();
        sodium_free(data_);
    }
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void resize(std::size_t size) { size_ = size <= capacity_ ? size : capacity_; }
    ByteView view() const { return {data_, size_}; }
    // Zeroes the whole buffer and empties it.
    void wipe() {
        wipe_bytes(data_, capacity_);
        size_ = 0;
    }

private:
    unsigned char* data_;
    std::size_t capacity_;
    std::size_t size_ = 0;
};

}  // namespace kelu::cipher
