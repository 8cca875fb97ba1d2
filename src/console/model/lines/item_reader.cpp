/*
 * Turns a byte source into items. read_item peeks at one byte, feeds it to the scanner and
 * advances only if the scanner took it, so the byte that ends one item can begin the next. The
 * scanner keeps its state between calls.
 */
#include "console/model/lines/item_reader.h"

#include <algorithm>
#include <cstring>

#include "base/secrets/wiping_allocator.h"
#include "console/model/error.h"

namespace kelu {

namespace {

constexpr int ctrl_z = 26;

}  // namespace

std::size_t MemorySource::fill(char* buffer, std::size_t size) {
    std::size_t count = std::min({size, chunk_, bytes_.size() - taken_});
    std::memcpy(buffer, bytes_.data() + taken_, count);
    taken_ += count;
    return count;
}

std::size_t HeldSource::fill(char* buffer, std::size_t size) {
    // Fails only once the held bytes are used up, so those before the cut are handed out first.
    if (bytes_.empty() && too_long_) fail(ErrorCode::out_of_string_space);
    std::size_t count = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), count);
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
    if (count_ == 0 || buffer_[position_] == ctrl_z) {
        // The end sticks: a Ctrl-Z stays untaken and the source is not asked again.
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
    for (;;) {
        int byte = peek();
        ItemScanner::Step step = scanner_.feed(byte, store);
        if (step.taken) take();
        if (step.item_done) return scanner_.take_item();
        // An end that completes an item has returned above; here no item had begun.
        if (byte == end) fail(ErrorCode::input_past_end_of_file);
    }
}

}  // namespace kelu
