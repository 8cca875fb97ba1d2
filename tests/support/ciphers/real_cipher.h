// The real C and D beside the program, run as the program runs them: the password on
// descriptor 3, the input on standard input, the output from standard output.
#pragma once

#include <string>

namespace kelu::test {

struct FilterRun {
    int status = -1;
    std::string output;
};

// Runs C or D with the cost settings of this process's environment; C told the code
// page ("860") when one is given.
FilterRun run_cipher(const char* command, const std::string& password, const std::string& input,
                     const char* code_page = nullptr);

// The sealed form C makes of the plain bytes (empty when C fails).
std::string sealed_by_c(const std::string& plain, const std::string& password);

// Writes the sealed form of the plain bytes under the path.
void write_sealed(const std::string& path, const std::string& plain, const std::string& password,
                  const char* code_page = nullptr);

}  // namespace kelu::test
