/*
 * Classifies what a file holds by comparing its bytes, and if need be what D makes of them, with
 * the expected plain form. holding_of reads the file first and runs D only when the bytes are
 * neither the plain form nor a beginning of it.
 */
#include "support/ciphers/sealed_check.h"

#include <fstream>
#include <iterator>

#include "base/sealed/cipher_status.h"
#include "support/ciphers/cipher_run.h"

namespace kelu::test {

std::optional<std::string> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Keeps a file that cannot be opened apart from an empty one, which gives an empty string.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::string> deciphered(const std::string& path, const std::string& password) {
    std::optional<std::string> sealed = file_bytes(path);
    if (!sealed) return std::nullopt;
    CipherResult opened = filter("D", *sealed, password);
    if (opened.status != status_done) return std::nullopt;
    return opened.out;
}

std::optional<std::string> deciphered(const std::string& path, const std::string& password, const std::string&) {
    return deciphered(path, password);
}

const char* holding_name(Holding holding) {
    switch (holding) {
    case Holding::absent: return "absent";
    case Holding::plain: return "plain";
    case Holding::sealed: return "sealed";
    case Holding::plain_beginning: return "the beginning of the plain form";
    case Holding::other: return "something else";
    }
    return "?";
}

Holding holding_of(const std::string& path, const std::string& plain, const std::string& password,
                   const std::string& work) {
    std::optional<std::string> bytes = file_bytes(path);
    if (!bytes) return Holding::absent;
    if (*bytes == plain) return Holding::plain;
    // Must follow the test for the whole plain form, which is also a beginning of itself. With
    // plain "abc", a file "ab" matches here, while "abcd" is compared with "abc" and does not.
    if (plain.compare(0, bytes->size(), *bytes) == 0) return Holding::plain_beginning;
    if (deciphered(path, password, work) == plain) return Holding::sealed;
    return Holding::other;
}

}  // namespace kelu::test
