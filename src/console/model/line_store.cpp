/*
 * Keeps the text store in step with the entries: each non-empty text is held at its size, and
 * released on replacement or destruction.
 */
#include "console/model/line_store.h"

#include "console/model/error.h"

namespace kelu {

LineStore::~LineStore() {
    for (const Text& entry : entries_)
        if (!entry.empty()) store_.release(entry.size());
}

std::size_t LineStore::index(long entry) {
    if (entry < 0 || entry > last_entry) fail(ErrorCode::subscript_out_of_range);
    return static_cast<std::size_t>(entry);
}

const Text& LineStore::get(long entry) const { return entries_[index(entry)]; }

void LineStore::set(long entry, Text text) {
    Text& slot = entries_[index(entry)];
    // The old text is given back first, as the store's compaction would.
    if (!slot.empty()) store_.release(slot.size());
    // Emptied before hold: should hold throw, the destructor then finds nothing to release twice.
    slot.clear();
    if (!text.empty()) store_.hold(text.size());
    slot = std::move(text);
}

}  // namespace kelu
