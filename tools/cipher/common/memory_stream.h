// A source and a sink in memory, for checking the sealed form without files.
#pragma once

#include <algorithm>

#include "common/byte_stream.h"

namespace kelu::cipher {

// Reading copies from a view at a moving position, so the viewed bytes must outlive the source;
// writing appends to a buffer the sink owns.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(ByteView bytes) : bytes_(bytes) {}
    std::size_t read(unsigned char* into, std::size_t size) override {
        // The position never passes the end, so this difference cannot wrap; at the end the count
        // is 0.
        std::size_t count = std::min(size, bytes_.size() - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, into);
        at_ += count;
        return count;
    }
    void seek(std::uint64_t offset) override {
        // An offset of 500 over 100 bytes is held to 100, and the next read gives 0.
        at_ = static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_.size()));
    }

private:
    ByteView bytes_;
    std::size_t at_ = 0;
};

class MemorySink : public ByteSink {
public:
    void write(ByteView bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    void restart() override { bytes_.clear(); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

}  // namespace kelu::cipher
