// A program run to its end without a terminal (in a session of its own), its standard
// output and standard error read apart.
#pragma once

#include <string>
#include <vector>

namespace kelu::test {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string output;
    std::string error;
};

// The program gets these arguments, this process's environment and an empty input.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& arguments = {});

}  // namespace kelu::test
