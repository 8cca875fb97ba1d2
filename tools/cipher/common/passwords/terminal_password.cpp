/*
 * Reads a password from the controlling terminal and, when confirming, compares it with a second
 * typing. Each asking turns echo off, gathers one line of UTF-8 in locked memory and passes it to
 * password_from_utf8, so the comparison is between converted forms. The first status other than
 * read ends the exchange and is returned.
 */
#include "common/passwords/terminal_password.h"

#include <string_view>

#include "console/system/files/io.h"
#include "console/system/files/unique_fd.h"
#include "console/system/terminal/echo_off.h"

namespace kelu::cipher {

namespace {

// One line typed after the prompt, its line end left out.
PasswordStatus ask_once(int fd, std::string_view prompt, LockedBytes& password) {
    EchoOff echo_off(fd);
    if (!echo_off.on()) return PasswordStatus::no_terminal;
    if (!write_all(fd, prompt)) return PasswordStatus::unreadable;
    // A UTF-8 character takes at most 4 bytes, so 4096 characters need 16384.
    LockedBytes typed(4 * password_capacity);
    std::size_t size = 0;
    bool too_long = false;
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read_some(fd, &byte, 1);
        if (got < 0) return PasswordStatus::unreadable;
        if (got == 0 || byte == '\n') break;
        // An overlong line is still read to its end, so that its remainder is not left behind as
        // input for whatever reads the terminal next.
        if (size == typed.capacity()) too_long = true;
        else typed.data()[size++] = byte;
        byte = 0;
    }
    if (too_long) return PasswordStatus::too_long;
    typed.resize(size);
    return password_from_utf8(typed.view(), password);
}

}  // namespace

PasswordStatus ask_password(LockedBytes& password, bool confirm) {
    UniqueFd fd = open_controlling_terminal();
    if (!fd) return PasswordStatus::no_terminal;
    PasswordStatus status = ask_once(fd.get(), "Senha: ", password);
    if (status != PasswordStatus::read || !confirm) return status;
    LockedBytes again(password_capacity);
    status = ask_once(fd.get(), "Confirme a senha: ", again);
    if (status != PasswordStatus::read) return status;
    // Composed and decomposed typing of the same letters agree.
    if (again.size() != password.size() || sodium_memcmp(again.data(), password.data(), password.size()) != 0)
        return PasswordStatus::differ;
    return PasswordStatus::read;
}

}  // namespace kelu::cipher
