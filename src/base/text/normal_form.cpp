/*
 * Turns UTF-8 into code points in normal form C: the text is measured, decomposed into a locked
 * buffer of that size, then composed in place. When one of these steps fails, the text is decoded
 * sequence by sequence instead, so the caller still gets code points. Composing a letter with one
 * mark takes the same path as a whole text.
 */
#include "base/text/normal_form.h"

#include <string>

#include <utf8proc.h>

#include "base/os/locked_memory.h"
#include "base/text/cp437.h"

namespace kelu {

namespace {

constexpr auto nfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

using Buffer = std::vector<utf8proc_int32_t, LockedAllocator<utf8proc_int32_t>>;

CodePoints decoded(std::string_view utf8) {
    CodePoints out;
    for (std::size_t pos = 0; pos < utf8.size();) out.push_back(next_utf8(utf8, pos));
    return out;
}

}  // namespace

CodePoints composed_text(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
    const auto size = static_cast<utf8proc_ssize_t>(utf8.size());
    const utf8proc_ssize_t needed = utf8proc_decompose(bytes, size, nullptr, 0, nfc);
    if (needed < 0) return decoded(utf8);
    // An empty text needs 0 elements; the extra one keeps the buffer from being empty.
    Buffer buffer(static_cast<std::size_t>(needed) + 1);
    const utf8proc_ssize_t count =
        utf8proc_decompose(bytes, size, buffer.data(), static_cast<utf8proc_ssize_t>(buffer.size()), nfc);
    if (count < 0 || count > needed) return decoded(utf8);
    const utf8proc_ssize_t length = utf8proc_normalize_utf32(buffer.data(), count, nfc);
    if (length < 0) return decoded(utf8);
    return CodePoints(buffer.begin(), buffer.begin() + length);
}

std::optional<char32_t> composed(char32_t base, char32_t mark) {
    std::string pair;
    append_utf8(pair, base);
    append_utf8(pair, mark);
    CodePoints one = composed_text(pair);
    wipe_text(pair);  // a password's characters pass through it
    // "e" and U+0301 come back as the single U+00E9; "q" and U+0301 stay two, which gives none.
    if (one.size() != 1) return std::nullopt;
    return one[0];
}

bool combining_mark(char32_t c) {
    // Checked before the cast, since a value above 0x7FFFFFFF would not fit the signed type.
    if (c > 0x10FFFF) return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

}  // namespace kelu
