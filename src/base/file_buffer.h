// The size of a file's buffer: a document is read and written through it, and each
// block it gives out while a document is typed is one record of its journal.
#pragma once

#include <cstddef>

namespace kelu {

inline constexpr std::size_t file_buffer_size = 512;

}  // namespace kelu
