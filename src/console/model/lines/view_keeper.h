// What the viewer can show of a text that comes piece by piece (D's output): the bytes
// of its first items, as many as the viewer reads, and no more. The items are counted
// by the reader's own rule, so the reader finds in what is kept exactly the items it
// would find in the whole text, and after the last of them whether anything follows.
// NULs, which the reader drops, are dropped here; so is a blank or LF that repeats one
// the reader passes over. An item that the store cannot hold ends what is kept: the
// reader stops there with "Out of string space", as it would on the whole text.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/os/locked_memory.h"
#include "console/model/lines/item_scanner.h"
#include "console/model/text_store.h"

namespace kelu {

// The lines on a page of the viewer, and of the lines a search found.
inline constexpr long lines_per_page = 17;
// The items the viewer reads at most: 17 lines on each of its first 28 pages.
inline constexpr long viewer_reach = 28 * lines_per_page;

struct KeptText {
    LockedString bytes;
    bool exact = true;      // the bytes are all that came, unchanged
    bool too_long = false;  // past them comes more than the store holds
};

class ViewKeeper {
public:
    // The capacity of the viewer's text store. What is kept is at most twice that, since
    // every item shown is held there.
    explicit ViewKeeper(std::size_t store_capacity);
    void add(std::string_view bytes);
    KeptText take() { return std::move(kept_); }

private:
    void add_byte(int byte);
    void keep(int byte) { kept_.bytes.push_back(static_cast<char>(byte)); }
    void stop(bool too_long);
    // Feeds the byte to the scanner; false once nothing more is kept.
    bool scan(int byte);

    TextStore store_;  // holds the items as the viewer's store will, at least
    std::size_t most_;
    ItemScanner scanner_;
    KeptText kept_;
    long items_ = 0;
    bool full_ = false;
    bool passed_over_ = false;  // the byte kept last is one the reader passes over
};

}  // namespace kelu
