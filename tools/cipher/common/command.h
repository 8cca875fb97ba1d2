// What C and D share: three arguments (password, file to read, file to create), the
// password, reading the input, writing the output atomically, and the messages, one short
// line each in Portuguese.
//
// Exit status: 0 when the output is written, 1 when the password, the input, the output or
// the key derivation fails (nothing is written), 2 for wrong arguments.
#pragma once

#include "common/secure_bytes.h"

namespace kelu::cipher {

struct Outcome {
    Bytes output = {};
    const char* notice = nullptr;   // one line for the screen once the output is written
    const char* failure = nullptr;  // nothing is written; the command ends with status 1
};

struct Command {
    const char* name;
    const char* purpose;  // the line of the usage that says what the command does
    Outcome (*work)(Bytes& input, ByteView password);
};

int run_command(const Command& command, int argc, char** argv);

}  // namespace kelu::cipher
