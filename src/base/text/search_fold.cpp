/*
 * Folds a text byte by byte: each byte becomes its glyph, the glyph its stripped and case-folded
 * code points, and those are appended as UTF-8. A search folds the line this way and looks for the
 * wanted text as a substring. The wanted text must arrive already folded.
 */
#include "base/text/search_fold.h"

#include <cstdlib>

#include <utf8proc.h>

namespace kelu {

namespace {

constexpr auto fold_options =
    static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD);

}  // namespace

LockedString folded(CodePage page, std::string_view text) {
    LockedString out;
    utf8proc_int32_t buffer[32];
    for (unsigned char byte : text) {
        const auto glyph = static_cast<utf8proc_int32_t>(glyph_of(page, byte));
        // One glyph decomposes to a few code points at most (ß folds to "ss").
        utf8proc_ssize_t count = utf8proc_decompose_char(glyph, buffer, 32, fold_options, nullptr);
        // A glyph that cannot be folded adds nothing; the rest still counts.
        if (count < 0 || count > 32) count = 0;
        for (utf8proc_ssize_t at = 0; at < count; ++at) {
            utf8proc_uint8_t bytes[4];
            const utf8proc_ssize_t length = utf8proc_encode_char(buffer[at], bytes);
            out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        }
    }
    // The buffer is on the stack, outside locked memory.
    wipe_memory(buffer, sizeof buffer);
    return out;
}

bool folded_holds(CodePage page, std::string_view line, std::string_view folded_text) {
    return folded(page, line).find(folded_text) != LockedString::npos;
}

}  // namespace kelu
