#include "common/password.h"

#include <cstring>
#include <string_view>

#include "base/cp437.h"
#include "base/normal_form.h"
#include "console/system/io.h"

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

PasswordStatus read_standard_input(TypedPassword& password) {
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

namespace {

enum class Empty { refused, taken };

// The nearest forms of the characters one after the other. One character at a time, so
// that every copy of the password is short enough to lie in the string itself, and is
// wiped.
PasswordStatus nearest_forms(const CodePoints& characters, Empty empty, LockedBytes& password) {
    std::size_t size = 0;
    for (char32_t c : characters) {
        std::optional<Text> form = cp437_nearest(c);
        if (!form) return PasswordStatus::no_form;
        if (form->empty() && empty == Empty::refused) return PasswordStatus::invisible;
        bool fits = form->size() <= password.capacity() - size;
        if (fits) std::memcpy(password.data() + size, form->data(), form->size());
        size += form->size();
        sodium_memzero(form->data(), form->size());
        if (!fits) return PasswordStatus::too_long;
    }
    password.resize(size);
    return PasswordStatus::read;
}

// The characters of a UTF-8 text one by one, as they were typed.
CodePoints uncomposed(std::string_view text) {
    CodePoints characters;
    for (std::size_t pos = 0; pos < text.size();) characters.push_back(next_utf8(text, pos));
    return characters;
}

}  // namespace

PasswordStatus password_from_utf8(ByteView typed, TypedPassword& password) {
    const std::string_view text = chars(typed);
    PasswordStatus status = nearest_forms(composed_text(text), Empty::refused, password.password);
    if (status != PasswordStatus::read) return status;
    password.has_earlier = nearest_forms(uncomposed(text), Empty::taken, password.earlier) == PasswordStatus::read &&
                           (password.earlier.size() != password.password.size() ||
                            sodium_memcmp(password.earlier.data(), password.password.data(),
                                          password.password.size()) != 0);
    if (!password.has_earlier) password.earlier.wipe();
    return PasswordStatus::read;
}

}  // namespace kelu::cipher
