// Stand-ins for the cipher commands C and D, written in the current folder, where the
// tests' KELU_CIPHER_DIR points. They are called as the real ones in their filter form:
// "--password-fd 3", the password on descriptor 3, the input on standard input and the
// output on standard output.
#pragma once

#include <string>
#include <vector>

namespace kelu::test {

// What a fake does that hands its input on unchanged.
inline const std::string copies = "cat";

// Writes the fake <name>: a shell script that runs the body.
void write_fake_cipher(const std::string& name, const std::string& body);

// A fake that appends its name, its arguments and its password as one line to
// <name>.log, copies its input to its output and ends with that status.
void write_recording_command(const std::string& name, int status = 0);
std::vector<std::string> logged_calls(const std::string& name);

}  // namespace kelu::test
