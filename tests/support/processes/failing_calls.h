// System calls made to fail, for this process and the programs it starts (through a
// seccomp filter, which cannot be taken back: call it in a child process).
#pragma once

#include <vector>

namespace kelu::test {

// The call numbered nr fails with the error when its argument at the index, masked, is
// the value (a mask of 0: always).
struct FailingCall {
    int nr;
    unsigned argument, mask, value;
    int error;
};

// False where the filter cannot be put in place (another architecture).
bool make_calls_fail(const std::vector<FailingCall>& calls);

// As on a file system without unnamed files.
FailingCall no_unnamed_files();
// As in a container that refuses the kernel's keyrings.
std::vector<FailingCall> no_keyrings();

}  // namespace kelu::test
