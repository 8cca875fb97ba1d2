// What C and D share: the arguments (a password form, the file to read, the file to
// create), the password, reading the input and writing the output atomically, both a
// block at a time, and the messages, one short line each in Portuguese.
//
// Exit status: 0 when the output is written, 1 when the password, the input, the output or
// the key derivation fails (nothing is written, unless only the last sync of the output's
// folder failed: the output then stays), 2 for wrong arguments; a command's own outcome
// may name another status for a written output (D: 3, not deciphered).
#pragma once

#include "common/byte_stream.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

struct Outcome {
    const char* notice = nullptr;   // one line for the screen once the output is written
    const char* failure = nullptr;  // nothing is written; the command ends with status 1
    int status = 0;                 // once the output is written
};

struct Command {
    const char* name;
    const char* purpose;   // the lines of the usage that say what the command does
    const char* statuses;  // the lines of the usage that say its exit statuses
    bool confirm;          // a password typed on the terminal is asked twice
    // Writes the output from the input; the output is named only when the outcome has no failure.
    Outcome (*work)(ByteSource& input, ByteSink& output, ByteView password);
};

int run_command(const Command& command, int argc, char** argv);

}  // namespace kelu::cipher
