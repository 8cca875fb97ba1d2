// What D writes for a document it cannot open: one quoted notice line, CR LF, Ctrl-Z, then
// the sealed bytes unchanged. A reader stops at the Ctrl-Z, so only the notice is shown;
// C turns the form back into the sealed bytes, so the document lies on disk as before.
#pragma once

#include <optional>
#include <string_view>

#include "common/secure_bytes.h"

namespace kelu::cipher {

// Code page 437, at most 80 characters, no double quote.
inline constexpr std::string_view unopened_notice =
    "Senha errada ou documento danificado: o documento continua cifrado.";

Bytes notice_form(ByteView sealed);

// The sealed bytes inside a file that is exactly a notice form with a sealed file in it.
std::optional<ByteView> sealed_in_notice_form(ByteView file);

// The same, only when those bytes are a whole sealed file (magic, a known version, a whole
// header within the limits, at least a tag): what C gives back rather than seals.
std::optional<ByteView> restorable_in_notice_form(ByteView file);

}  // namespace kelu::cipher
