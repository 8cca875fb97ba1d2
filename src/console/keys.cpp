/*
 * Finds the extended key text of Alt with a letter, in either case, or an empty text for other
 * characters.
 */
#include "console/keys.h"

#include <cctype>

namespace kelu::keys {

Text alt(char letter) {
    // The index plus 16 is the scan code, and the NULs fill codes without a letter: "a" at 14
    // gives 30.
    static const char rows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    auto lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    for (unsigned i = 0; i < sizeof rows - 1; ++i)
        if (rows[i] == lower && lower != '\0') return extended(static_cast<unsigned char>(16 + i));
    return Text{};
}

}  // namespace kelu::keys
