// Waiting in a test, up to a generous limit, for something another process does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kelu::test {

// True once the condition holds, looked at every 10 ms; false when the limit passes first.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace kelu::test
