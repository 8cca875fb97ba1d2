/*
 * Keeps the locked entries and the text store's count in step: a text put into a slot is charged
 * with hold, and its size is released when the slot is replaced or wiped. The other forms of set
 * end in the one that takes a LockedString, so the charging is done in one place.
 */
#include "console/model/lines/line_store.h"

#include <array>

#include "console/model/error.h"

namespace kelu {

struct LineStore::Entries {
    std::array<LockedString, last_entry + 1> texts;
};

LineStore::LineStore(TextStore& store) : store_(store), entries_(make_locked<Entries>()) {}

LineStore::~LineStore() { wipe(); }

std::size_t LineStore::index(long entry) {
    if (entry < 0 || entry > last_entry) fail(ErrorCode::subscript_out_of_range);
    return static_cast<std::size_t>(entry);
}

std::string_view LineStore::get(long entry) const { return entries_->texts[index(entry)]; }

void LineStore::set(long entry, LockedString&& text) {
    LockedString& slot = entries_->texts[index(entry)];
    // The old text is given back first, as the store's compaction would.
    if (!slot.empty()) store_.release(slot.size());
    slot = LockedString();
    // Should hold fail, the slot is already empty, so a later wipe cannot release the old size a
    // second time.
    if (!text.empty()) store_.hold(text.size());
    slot = std::move(text);
}

void LineStore::set(long entry, std::string_view text) { set(entry, LockedString(text)); }

void LineStore::set(long entry, Text&& text) {
    LockedString copy(text);
    wipe_text(text);
    set(entry, std::move(copy));
}

void LineStore::wipe() {
    for (LockedString& slot : entries_->texts) {
        if (slot.empty()) continue;
        store_.release(slot.size());
        slot = LockedString();
    }
}

}  // namespace kelu
