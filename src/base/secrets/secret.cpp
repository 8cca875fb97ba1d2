/*
 * Keeps a password in a libsodium buffer of fixed size, wipes a source that is moved in, and
 * compares two secrets of equal length in a time that does not tell where they differ.
 */
#include "base/secrets/secret.h"

#include <sodium.h>

#include <cstring>
#include <new>

namespace kelu {

Secret::Secret() {
    if (sodium_init() < 0) throw std::bad_alloc();
    data_ = static_cast<char*>(sodium_malloc(capacity));
    if (data_ == nullptr) throw std::bad_alloc();
}

Secret::~Secret() { sodium_free(data_); }

void Secret::assign(std::string_view text) {
    // Zeroes the whole buffer, so no tail of a longer old password stays; the text must therefore
    // not lie in it. Text past 256 bytes is cut.
    sodium_memzero(data_, capacity);
    size_ = text.size() < capacity ? text.size() : capacity;
    std::memcpy(data_, text.data(), size_);
}

bool Secret::operator==(const Secret& other) const {
    return size_ == other.size_ && sodium_memcmp(data_, other.data_, size_) == 0;
}

Secret& Secret::operator=(Text&& text) {
    assign(text);
    wipe(text);
    return *this;
}

void wipe(Text& text) {
    // Comes before clear, which sets the size to 0.
    sodium_memzero(text.data(), text.size());
    text.clear();
    text.shrink_to_fit();
}

}  // namespace kelu
