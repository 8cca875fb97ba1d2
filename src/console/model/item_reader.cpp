/*
 * Splits a stream of bytes into items. read_item looks at bytes through peek, which drops NULs on
 * top of peek_raw, and peek_raw refills the buffer from the source when it runs out. take steps
 * past a byte only after a peek has shown it, since stepping past the end of the buffer would miss
 * the refill test. Once the end is seen it stays, and the source is not asked again.
 */
#include "console/model/item_reader.h"

#include <algorithm>
#include <cstring>

#include "base/wiping_allocator.h"
#include "console/model/error.h"

namespace kelu {

namespace {

constexpr int ctrl_z = 26;
constexpr int cr = 13;
constexpr int lf = 10;

// The check is made for the length the item would have, before the byte goes in.
void grow(const TextStore& store, LockedString& item, int byte) {
    store.check(item.size() + 1);
    item.push_back(static_cast<char>(byte));
}

}  // namespace

std::size_t MemorySource::fill(char* buffer, std::size_t size) {
    std::size_t count = std::min({size, chunk_, bytes_.size() - taken_});
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return count;
}

std::size_t HeldSource::fill(char* buffer, std::size_t size) {
    std::size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
    // Only the view moves forward; the bytes belong to someone else and must outlive this source.
    bytes_.remove_prefix(count);
    return count;
}

ItemReader::~ItemReader() { wipe_memory(buffer_, sizeof buffer_); }

int ItemReader::peek_raw() {
    if (end_seen_) return end;
    if (position_ == count_) {
        count_ = source_.fill(buffer_, buffer_size);
        position_ = 0;
    }
    // The count is tested first, because after an empty fill the buffer holds no new byte to
    // compare with Ctrl-Z.
    if (count_ == 0 || buffer_[position_] == ctrl_z) {
        end_seen_ = true;
        return end;
    }
    return static_cast<unsigned char>(buffer_[position_]);
}

int ItemReader::peek() {
    int byte = peek_raw();
    while (byte == 0) {
        take();
        byte = peek_raw();
    }
    return byte;
}

// NULs are dropped everywhere, so they never count as a next byte here either.
bool ItemReader::at_end() { return peek() == end; }

LockedString ItemReader::read_item(const TextStore& store) {
    while (peek() == ' ') take();
    if (peek() == end) fail(ErrorCode::input_past_end_of_file);

    LockedString item;
    if (peek() == '"') {
        take();
        // Commas, line ends and blanks inside the quotes are kept as they are. A missing closing
        // quote lets the item run to the end of the data.
        for (int byte = peek(); byte != end; byte = peek()) {
            take();
            if (byte == '"') break;
            grow(store, item, byte);
        }
        while (peek() == ' ') take();
        // One separator at most is taken, so in "a",,b the second comma is left and makes the next
        // item empty.
        if (peek() == ',') {
            take();
        } else if (peek() == cr) {
            take();
            if (peek() == lf) take();
        }
        return item;
    }

    for (int byte = peek(); byte != end; byte = peek()) {
        take();
        if (byte == ',') break;
        if (byte == cr) {
            if (peek() == lf) take();
            break;
        }
        // An LF without a CR before it does not end the item: "ab", LF, "cd" gives "abcd".
        if (byte == lf) {
            // An LF is dropped, with the LFs after it and a CR right behind them.
            while (peek() == lf) take();
            if (peek() == cr) take();
            continue;
        }
        grow(store, item, byte);
    }
    // Blanks and tabs go at the front, but only blanks at the back, so a trailing tab stays. An
    // item of nothing else becomes empty, not an error.
    std::size_t first = item.find_first_not_of(" \t\n");
    if (first == LockedString::npos) return LockedString();
    std::size_t last = item.find_last_not_of(' ');
    return item.substr(first, last - first + 1);
}

}  // namespace kelu
