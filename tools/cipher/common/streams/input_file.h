// The file a command works on by hand, read a block at a time.
#pragma once

#include "common/streams/descriptor_source.h"
#include "console/system/files/unique_fd.h"

namespace kelu::cipher {

enum class InputOpened { opened, not_regular, failed };

class InputFile : public DescriptorSource {
public:
    InputFile() : DescriptorSource(-1, false) {}
    // Only a regular file is opened: a link is not followed, and a FIFO or a device is
    // refused without waiting on it. Failed: errno tells why.
    InputOpened open(const char* path);

private:
    UniqueFd file_;
};

}  // namespace kelu::cipher
