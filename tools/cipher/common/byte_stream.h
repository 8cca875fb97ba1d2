// Where the commands read their input from and write their output to, a few chunks at a
// time, so that their memory does not grow with the size of a file.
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
    // The next read starts that many bytes from the beginning. Throws StreamFailed.
    virtual void seek(std::uint64_t offset) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Throws StreamFailed.
    virtual void write(ByteView bytes) = 0;
    // Drops everything written so far. Throws StreamFailed.
    virtual void restart() = 0;
};

// Copies what the source holds from where it stands to its end; gives the count.
std::uint64_t copy_rest(ByteSource& from, ByteSink& to);

}  // namespace kelu::cipher
