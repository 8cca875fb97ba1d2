// Where the commands read their input from and write their output to, a few chunks at a
// time, so that their memory does not grow with the size of what they stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/passwords/secure_bytes.h"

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
    // Drops everything written so far, where it can: a pipe's reader has had those bytes
    // already, and takes the command's exit status as the verdict on them. Throws
    // StreamFailed.
    virtual void restart() = 0;
};

// An input that can give its bytes back again once it has been read, for D's notice form.
class RereadableSource : public ByteSource {
public:
    enum class GaveBack {
        given,
        too_long,  // a pipe longer than it can keep: none of it is given
        changed,   // the file is not the one first read: what was given is not its bytes
    };
    // The size of the whole input, where it is known before it is read (a regular file).
    virtual std::optional<std::uint64_t> known_size() const = 0;
    // Writes the input's bytes from that position (counted from its start) to its end.
    // Throws StreamFailed.
    virtual GaveBack give_back(std::uint64_t from, ByteSink& out) = 0;
};

// The sink written to a descriptor as the bytes come (a pipe); a restart drops nothing.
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
