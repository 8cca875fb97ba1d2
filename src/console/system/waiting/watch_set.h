// Several descriptors watched as one (an epoll set), so that a wait that takes one
// descriptor can wait for all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "console/system/files/unique_fd.h"

namespace kelu {

class WatchSet {
public:
    enum : std::uint32_t { readable = 1, writable = 2 };

    // False (errno set) when the set cannot be made.
    bool open();
    // Readable when one of the descriptors has what it is watched for.
    int fd() const { return set_.get(); }
    // Watches the descriptor for these events (0: no longer).
    void watch(int fd, std::uint32_t events);

private:
    struct Watched {
        int fd;
        std::uint32_t events;
    };
    UniqueFd set_;
    std::vector<Watched> watched_;
};

}  // namespace kelu
