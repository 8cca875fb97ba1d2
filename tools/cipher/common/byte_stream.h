// Where the commands read their input from and write their output to, a few chunks at a
// time, so that their memory does not grow with the size of what they stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/secure_bytes.h"

namespace kelu::cipher {

// A read or a write that failed, with its errno.
struct StreamFailed {
    enum class Side { reading, writing } side;
    int error;
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills `into` with the next bytes; fewer than size only at the end. Throws StreamFailed.
    virtual std::size_t read(unsigned char* into, std::size_t size) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Throws StreamFailed.
    virtual void write(ByteView bytes) = 0;
    // Drops everything written so far. Throws StreamFailed.
    virtual void restart() = 0;
};

// The source read from a descriptor (a regular file or a pipe) to its end.
class DescriptorSource : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    std::size_t read(unsigned char* into, std::size_t size) override;

protected:
    void set_descriptor(int fd) { fd_ = fd; }

private:
    int fd_;
};

// The sink written to a descriptor as the bytes come (a pipe); it cannot restart.
class DescriptorSink : public ByteSink {
public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void write(ByteView bytes) override;
    void restart() override;

private:
    int fd_;
    std::uint64_t written_ = 0, next_fault_point_ = 0;
};

}  // namespace kelu::cipher
