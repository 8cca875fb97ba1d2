// Where a file being written sends its bytes: a block each time its 512-byte buffer is
// full and another byte comes, and the rest when it is closed.
#pragma once

#include <string_view>

namespace kelu {

class BlockSink {
public:
    virtual ~BlockSink() = default;
    // A failure ends the run with its error ("Disk full" for lack of room).
    virtual void transfer(std::string_view block) = 0;
};

}  // namespace kelu
