// The one item read_item takes from a typed answer.
#pragma once

#include <optional>

#include "base/text/cp437.h"

namespace kelu {

// Leading blanks, tabs and line feeds are skipped. A quoted item runs to the next
// double quote (or the end); otherwise the item runs to the first comma, without
// its trailing blanks. Nothing but blanks, tabs and line feeds may follow the item;
// when something does, there is no item and the answer must be typed again.
std::optional<Text> answer_item(const Text& answer);

}  // namespace kelu
