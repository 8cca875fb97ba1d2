#include "common/passwords/password.h"

#include <cstring>
#include <string_view>

#include "base/text/cp437.h"
#include "base/text/normal_form.h"
#include "console/system/files/io.h"

namespace kelu::cipher {

// Too long when the descriptor holds more than the buffer.
PasswordStatus read_descriptor(int fd, LockedBytes& buffer) {
    std::size_t size = 0;
    unsigned char spare = 0;
    for (;;) {
        bool full = size == buffer.capacity();
        ssize_t got = full ? read_some(fd, &spare, 1) : read_some(fd, buffer.data() + size, buffer.capacity() - size);
        if (got < 0) return PasswordStatus::unreadable;
        if (got == 0) break;
        if (full) return PasswordStatus::too_long;
        size += static_cast<std::size_t>(got);
    }
    buffer.resize(size);
    return PasswordStatus::read;
}

PasswordStatus read_standard_input(LockedBytes& password) {
    // Room for every character at its longest in UTF-8, and a line end.
    LockedBytes typed(4 * password_capacity + 2);
    PasswordStatus status = read_descriptor(STDIN_FILENO, typed);
    if (status != PasswordStatus::read) return status;
    std::size_t size = typed.size();
    if (size > 0 && typed.data()[size - 1] == '\n') {
        --size;
        if (size > 0 && typed.data()[size - 1] == '\r') --size;
    }
    typed.resize(size);
    return password_from_utf8(typed.view(), password);
}

// The nearest forms of the composed characters one after the other. One character at a
// time, so that every copy of the password is short enough to lie in the string itself,
// and is wiped.
PasswordStatus password_from_utf8(ByteView typed, LockedBytes& password) {
    std::size_t size = 0;
    for (char32_t c : composed_text(chars(typed))) {
        std::optional<Text> form = cp437_nearest(c);
        if (!form) return PasswordStatus::no_form;
        if (form->empty()) return PasswordStatus::invisible;
        bool fits = form->size() <= password.capacity() - size;
        if (fits) std::memcpy(password.data() + size, form->data(), form->size());
        size += form->size();
        sodium_memzero(form->data(), form->size());
        if (!fits) return PasswordStatus::too_long;
    }
    password.resize(size);
    return PasswordStatus::read;
}

}  // namespace kelu::cipher
