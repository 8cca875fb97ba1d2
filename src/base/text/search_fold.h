// The one fold under which a searched text and a document's lines are compared: each byte
// taken as its glyph in the code page the text is in, marks stripped and case folded
// (utf8proc), so that "mae", "MÃE" and "mãe" find one another in either code page.
#pragma once

#include <string_view>

#include "base/os/locked_memory.h"
#include "base/secrets/wiping_allocator.h"
#include "base/text/code_page.h"

namespace kelu {

// The folded form, in UTF-8 and in locked memory: it is a document's line.
LockedString folded(CodePage page, std::string_view text);

// The folded text is found in the line (folded under its own code page).
bool folded_holds(CodePage page, std::string_view line, std::string_view folded_text);

}  // namespace kelu
