#include "common/password.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console/cp437.h"
#include "console/system/io.h"

namespace kelu::cipher {

namespace {

PasswordStatus from_standard_input(LockedBytes& password) {
    std::size_t size = 0;
    unsigned char spare = 0;
    for (;;) {
        bool full = size == password.capacity();
        ssize_t got = full ? read_some(STDIN_FILENO, &spare, 1)
                           : read_some(STDIN_FILENO, password.data() + size, password.capacity() - size);
        if (got < 0) return PasswordStatus::unreadable;
        if (got == 0) break;
        if (full) return PasswordStatus::too_long;
        size += static_cast<std::size_t>(got);
    }
    password.resize(size);
    return PasswordStatus::read;
}

PasswordStatus from_utf8(std::string_view typed, LockedBytes& password) {
    std::size_t size = 0;
    for (std::size_t pos = 0; pos < typed.size();) {
        auto byte = cp437_byte(next_utf8(typed, pos));
        if (!byte) return PasswordStatus::not_cp437;
        if (size == password.capacity()) return PasswordStatus::too_long;
        password.data()[size++] = *byte;
    }
    password.resize(size);
    return PasswordStatus::read;
}

}  // namespace

PasswordStatus read_password(char* argument, LockedBytes& password) {
    if (std::strcmp(argument, "-") == 0) return from_standard_input(password);
    std::size_t length = std::strlen(argument);
    PasswordStatus status = from_utf8({argument, length}, password);
    sodium_memzero(argument, length);
    return status;
}

}  // namespace kelu::cipher
