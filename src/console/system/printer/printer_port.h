// Opening a printer that is a path: a device, a file or a FIFO, written to at its end.
#pragma once

#include <string>

#include "console/system/files/unique_fd.h"

namespace kelu {

struct OpenedPrinter {
    UniqueFd fd;
    int error = 0;                  // the failing call's errno, when it failed
    bool character_device = false;  // a printer port (/dev/lp0, /dev/usb/lp0), not a file
    explicit operator bool() const { return static_cast<bool>(fd); }
};

// A missing file is made with mode 0600. A FIFO that nobody reads is a printer that is
// off: the open does not wait for a reader, and fails.
OpenedPrinter open_printer(const std::string& path);

}  // namespace kelu
