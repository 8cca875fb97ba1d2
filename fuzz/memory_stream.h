// A source over bytes in memory, and a sink that keeps what it is given in locked memory
// (it may be plain text): the commands' streams for the fuzzer, which has no descriptor.
#pragma once

#include <algorithm>

#include "base/os/locked_memory.h"
#include "common/streams/byte_stream.h"

namespace kelu::cipher {

class MemorySource : public RereadableSource {
public:
    explicit MemorySource(ByteView bytes) : bytes_(bytes) {}
    std::size_t read(unsigned char* into, std::size_t size) override {
        std::size_t count = std::min(size, bytes_.size() - at_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, into);
        at_ += count;
        return count;
    }
    std::optional<std::uint64_t> known_size() const override { return bytes_.size(); }
    GaveBack give_back(std::uint64_t from, ByteSink& out) override {
        if (from < bytes_.size()) out.write(bytes_.subspan(static_cast<std::size_t>(from)));
        return GaveBack::given;
    }

private:
    ByteView bytes_;
    std::size_t at_ = 0;
};

class MemorySink : public ByteSink {
public:
    void write(ByteView bytes) override { bytes_->append(chars(bytes)); }
    void restart() override {
        wipe_memory(bytes_->data(), bytes_->size());
        bytes_->clear();
    }
    ByteView bytes() const { return bytes_of(*bytes_); }

private:
    LockedPtr<LockedString> bytes_ = make_locked<LockedString>();
};

}  // namespace kelu::cipher
