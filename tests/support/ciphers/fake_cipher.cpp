/*
 * Writes shell scripts that stand in for cipher commands and reads back what they recorded: each
 * line a recording script appends to its log becomes one string from logged_calls.
 */
#include "support/ciphers/fake_cipher.h"

#include <sys/stat.h>

#include <sstream>

#include "support/files/file_bytes.h"

namespace kelu::test {

void write_fake_cipher(const std::string& name, const std::string& body) {
    write_bytes(name, "#!/bin/sh\n" + body + "\n");
    chmod(name.c_str(), 0700);
}

void write_recording_command(const std::string& name, int status) {
    // Run as C with the password pw, the script logs "C --password-fd 3 pw" before it copies its
    // input.
    write_fake_cipher(name, "printf '%s %s %s\\n' \"$(basename \"$0\")\" \"$*\" \"$(cat <&3)\" >> " + name +
                                ".log\n" + copies + "\nexit " + std::to_string(status));
}

std::vector<std::string> logged_calls(const std::string& name) {
    std::vector<std::string> calls;
    std::istringstream log(read_bytes(name + ".log"));
    for (std::string line; std::getline(log, line);) calls.push_back(line);
    return calls;
}

}  // namespace kelu::test
