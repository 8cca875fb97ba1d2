/*
 * Converts each write to UTF-8 and passes it to the wrapped sink, keeping bytes below 128 and
 * mapping the rest through the code page.
 */
#include "common/streams/utf8_sink.h"

#include <string>

#include "base/os/locked_memory.h"
#include "common/passwords/secure_bytes.h"

namespace kelu::cipher {

void Utf8Sink::write(ByteView bytes) {
    LockedString piece;
    // A write of 10,000 bytes goes on as pieces made from 4096, 4096 and 1808.
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        piece.clear();
        for (unsigned char byte : bytes.subspan(at, std::min<std::size_t>(4096, bytes.size() - at))) {
            if (byte < 128) {
                piece += static_cast<char>(byte);
                continue;
            }
            std::string glyph;
            append_utf8(glyph, glyph_of(code_page_, byte));
            piece += glyph;
        }
        out_.write(bytes_of(piece));
    }
    wipe_memory(piece.data(), piece.size());
}

}  // namespace kelu::cipher
