/*
 * Writes and reads whole files in binary mode; a write replaces what the file held, and reading a
 * missing file gives the same empty string as an empty one.
 */
#include "support/files/file_bytes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelu::test {

void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool file_exists(const std::string& name) { return std::filesystem::exists(name); }

}  // namespace kelu::test
