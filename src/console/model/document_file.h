// A document's file: the document's name followed by ".dir", with nothing in between.
// Every place that names a document's file, or a document by its file, does it here.
#pragma once

#include <optional>

#include "base/text/cp437.h"

namespace kelu {

inline const Text document_suffix = ".dir";

// The file of the named document.
Text document_file(const Text& name);

// The document a file is of: its name without ".dir", in either case; nothing when it
// does not end so, or is ".dir" alone.
std::optional<Text> document_of_file(const Text& file);

}  // namespace kelu
