// C and D run as real processes: standard input, descriptor 3 (the password of the
// filter form) and the environment of a test's choosing, standard output and error
// read back, however much each holds.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelu::test {

struct CipherRun {
    using Settings = std::map<std::string, std::string>;
    std::string command = {};  // "C" or "D", from the build
    std::vector<std::string> arguments = {};
    std::optional<std::string> input = std::string();  // standard input; none: closed
    std::optional<std::string> descriptor_3 = {};     // none: closed
    // The key cost settings, in place of the test's own; none: the test's own.
    std::optional<Settings> settings = {};
    std::string folder = ".";
    // Runs in the new process just before the command starts.
    std::function<void()> before_start = {};
};

struct CipherResult {
    int status = -1;  // the exit status; -1 after a signal
    std::string out, err;
    long peak_memory_kib = 0;
};

CipherResult run_cipher(const CipherRun& run);

// The filter form: "--password-fd 3" with the password on descriptor 3.
CipherResult filter(const std::string& command, const std::string& input, const std::string& password);

}  // namespace kelu::test
