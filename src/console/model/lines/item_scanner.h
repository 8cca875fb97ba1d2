// The item rule, a byte at a time: an item is a quoted text (its closing quote, the
// blanks after it and a comma or a CR LF taken with it), or the bytes up to a comma or
// a CR (and the LF after it), with LFs dropped and its blanks trimmed. The reader pulls
// bytes through it; the keeper of a deciphered document pushes them, so both count
// items the same way.
#pragma once

#include "base/os/locked_memory.h"
#include "console/model/text_store.h"

namespace kelu {

class ItemScanner {
public:
    static constexpr int end = -1;  // the end of the data: the end of the file or a Ctrl-Z

    struct Step {
        bool taken = false;        // the byte belongs to the item (or to what comes before it)
        bool item_done = false;    // an item is complete; a byte not taken starts what follows
        bool passed_over = false;  // a byte that the same byte right before it makes no different
    };

    // The next byte (never a NUL) or end. The item grows in locked memory, checked against
    // the store as it grows ("Out of string space"). With no item begun, end is not taken
    // and completes nothing.
    Step feed(int byte, const TextStore& store);
    // True when no item is begun.
    bool between_items() const { return state_ == State::between; }
    // The item completed last, trimmed as its form asks.
    LockedString take_item();

private:
    enum class State { between, quoted, after_quote, after_cr, bare, bare_lf };

    Step grow(int byte, const TextStore& store);
    Step complete(bool taken);

    State state_ = State::between;
    bool quoted_ = false;
    LockedString item_;
};

}  // namespace kelu
