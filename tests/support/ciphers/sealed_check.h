// Looking at a document file after a fault: its bytes, and its plain form by the real D.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace kelu::test {

std::optional<std::string> file_bytes(const std::string& path);

// The plain form the real D gives of the file, as kelu runs it (the password, code page
// 437 bytes, on a descriptor of its own); nothing unless D deciphers it (status 0).
std::optional<std::string> deciphered(const std::string& path, const std::string& password);
// The same; the folder is no longer needed, as D reads the file from a pipe.
std::optional<std::string> deciphered(const std::string& path, const std::string& password, const std::string& work);

// What a document file holds, measured against the plain form it should have.
enum class Holding {
    absent,
    plain,           // the whole plain form
    sealed,          // a sealed form that D turns into the whole plain form
    plain_beginning, // the first bytes of the plain form (an empty file included)
    other,
};
const char* holding_name(Holding holding);
inline void PrintTo(Holding holding, std::ostream* out) { *out << holding_name(holding); }
Holding holding_of(const std::string& path, const std::string& plain, const std::string& password,
                   const std::string& work);

}  // namespace kelu::test
