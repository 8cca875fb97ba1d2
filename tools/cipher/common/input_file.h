// The file a command works on, read a block at a time.
#pragma once

#include "common/byte_stream.h"
#include "console/system/unique_fd.h"

namespace kelu::cipher {

enum class InputOpened { opened, not_regular, failed };

class InputFile : public ByteSource {
public:
    // Only a regular file is opened: a link is not followed, and a FIFO or a device is
    // refused without waiting on it. Failed: errno tells why.
    InputOpened open(const char* path);
    std::size_t read(unsigned char* into, std::size_t size) override;
    void seek(std::uint64_t offset) override;

private:
    UniqueFd fd_;
};

}  // namespace kelu::cipher
