// Whole files as bytes, for tests.
#pragma once

#include <string>

namespace kelu::test {

void write_bytes(const std::string& name, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string read_bytes(const std::string& name);
bool file_exists(const std::string& name);

}  // namespace kelu::test
