// What D writes for a document it cannot open: one quoted notice line, CR LF, Ctrl-Z, then
// the sealed bytes unchanged. A reader stops at the Ctrl-Z, so only the notice is shown;
// C turns the form back into the sealed bytes, so the document lies on disk as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_stream.h"
#include "common/secure_bytes.h"

namespace kelu::cipher {

// Code page 437, at most 80 characters, no double quote.
inline constexpr std::string_view unopened_notice =
    "Senha errada ou documento danificado: o documento continua cifrado.";

// The line and the Ctrl-Z before the sealed bytes.
ByteView notice_opening();

// Where the sealed bytes begin in a file that begins with these bytes: past the opening
// when it is a notice form with the sealed magic behind it, else 0.
std::size_t sealed_offset(ByteView first_bytes);

// Writes the notice form of the sealed bytes that begin at that offset of the input.
void write_notice_form(ByteSource& input, std::uint64_t sealed_at, ByteSink& out);

// When the input is a notice form whose sealed bytes are a whole sealed file (a header
// within the limits, of a whole length), writes those bytes unchanged and says so: what C
// gives back rather than seals. Otherwise the output is left empty.
bool give_back_sealed(ByteSource& input, ByteSink& out);

}  // namespace kelu::cipher
