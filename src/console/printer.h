// The printer channel: opened at the first line printed, every byte sent at once.
#pragma once

#include <memory>

#include "console/cp437.h"

namespace kelu {

class Printer {
public:
    Printer();
    ~Printer();

    void print_line(const Text& text);
    // A printer command gets each printed document as one job: its pipe is closed here.
    void end_job();
    void close() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelu
