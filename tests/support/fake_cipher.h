// Stand-ins for the cipher commands C and D, written in the current folder, where the
// tests' KELU_CIPHER_DIR points. They are called as the real ones: $1 the password, or
// "-" when it comes on standard input; $2 the file to read; $3 the file to make.
#pragma once

#include <string>
#include <vector>

namespace kelu::test {

// What a fake does that hands the file on unchanged.
inline const std::string copies = "cp \"$2\" \"$3\"";

// Writes the fake <name>: a shell script that runs the body.
void write_fake_cipher(const std::string& name, const std::string& body);

// A fake that appends its name, its three arguments (the file names without their
// folder) and its standard input as one line to <name>.log, and copies $2 to $3.
void write_recording_command(const std::string& name);
std::vector<std::string> logged_calls(const std::string& name);

}  // namespace kelu::test
