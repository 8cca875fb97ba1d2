// The keys typed ahead of the program, in order, and where a paste is dropped: the marks
// of a bracketed paste are not keys, and the rest of a paste under way when the queue is
// dropped (a prompt that takes only what is typed after it) is dropped as it comes.
#pragma once

#include <deque>

#include "base/secrets/wiping_allocator.h"
#include "base/text/cp437.h"
#include "console/model/device.h"

namespace kelu {

class KeyQueue {
public:
    // Queues the keys that arrived, less the paste marks and a paste being dropped.
    void collect(const Arrivals& arrivals);
    bool empty() const { return keys_.empty(); }
    // Takes the first key and wipes its place in the queue: it may be a password's.
    Text take();
    // Drops every queued key, wiped, and the rest of a paste under way as it comes.
    void drop_typed_ahead();
    // Forgets the queued keys.
    void clear() { keys_.clear(); }

private:
    std::deque<Text, WipingAllocator<Text>> keys_;
    bool in_paste_ = false;        // a paste has begun and not yet ended
    bool dropping_paste_ = false;  // the rest of the paste under way is dropped
};

}  // namespace kelu
