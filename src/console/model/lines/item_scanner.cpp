/*
 * Splits bytes into items, one byte a call, with the state carrying what came before. feed tells
 * whether the byte was taken and whether an item is done; a byte not taken must be fed again. A
 * finished item is collected with take_item before feeding on, since the next item clears the
 * text.
 */
#include "console/model/lines/item_scanner.h"

namespace kelu {

namespace {

constexpr int cr = 13;
constexpr int lf = 10;

}  // namespace

ItemScanner::Step ItemScanner::grow(int byte, const TextStore& store) {
    // Checked before the byte is added, so an item too long fails without growing.
    store.check(item_.size() + 1);
    item_.push_back(static_cast<char>(byte));
    return {true, false, false};
}

ItemScanner::Step ItemScanner::complete(bool taken) {
    state_ = State::between;
    return {taken, true, false};
}

ItemScanner::Step ItemScanner::feed(int byte, const TextStore& store) {
    switch (state_) {
    case State::between:
        if (byte == end) return {};
        if (byte == ' ') return {true, false, true};
        item_.clear();
        quoted_ = byte == '"';
        if (quoted_) {
            state_ = State::quoted;
            return {true, false, false};
        }
        state_ = State::bare;
        // The first byte goes through the bare rules too, so a comma here gives an empty item.
        return feed(byte, store);
    case State::quoted:
        if (byte == end) return complete(false);
        if (byte == '"') {
            state_ = State::after_quote;
            return {true, false, false};
        }
        return grow(byte, store);
    case State::after_quote:
        if (byte == ' ') return {true, false, true};
        if (byte == ',') return complete(true);
        if (byte == cr) {
            state_ = State::after_cr;
            return {true, false, false};
        }
        // Another byte ends the item untaken: "a"b gives a, then b.
        return complete(false);
    case State::after_cr:
        // CR LF is one line end; a byte other than LF stays for the next item.
        return complete(byte == lf);
    case State::bare:
        if (byte == end) return complete(false);
        if (byte == ',') return complete(true);
        if (byte == cr) {
            state_ = State::after_cr;
            return {true, false, false};
        }
        if (byte == lf) {
            // An LF is dropped, with the LFs after it and a CR right behind them.
            state_ = State::bare_lf;
            return {true, false, false};
        }
        return grow(byte, store);
    case State::bare_lf:
        if (byte == lf) return {true, false, true};
        state_ = State::bare;
        if (byte == cr) return {true, false, false};
        // The item goes on across the LFs: a, LF, b gives ab.
        return feed(byte, store);
    }
    return {};
}

LockedString ItemScanner::take_item() {
    LockedString item = std::move(item_);
    item_ = LockedString();
    if (quoted_) return item;
    std::size_t first = item.find_first_not_of(" \t\n");
    if (first == LockedString::npos) return LockedString();
    std::size_t last = item.find_last_not_of(' ');
    // For tab, a, b, space, first is 1 and last is 2, so two characters are kept: ab.
    return item.substr(first, last - first + 1);
}

}  // namespace kelu
