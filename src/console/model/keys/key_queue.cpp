/*
 * Holds keys between arrival and use; paste marks only switch flags, which outlast a call, so a
 * paste may span several arrivals.
 */
#include "console/model/keys/key_queue.h"

#include "base/secrets/secret.h"
#include "console/model/keys/keys.h"

namespace kelu {

void KeyQueue::collect(const Arrivals& arrivals) {
    for (const Text& key : arrivals.keys) {
        if (key == keys::paste_start) {
            in_paste_ = true;
        } else if (key == keys::paste_end) {
            in_paste_ = false;
            dropping_paste_ = false;
        } else if (!dropping_paste_) {
            keys_.push_back(key);
        }
    }
}

// The queue must not be empty: front is read unchecked.
Text KeyQueue::take() {
    Text key = keys_.front();
    wipe(keys_.front());
    keys_.pop_front();
    return key;
}

void KeyQueue::drop_typed_ahead() {
    while (!keys_.empty()) {
        Text key = take();
        wipe(key);
    }
    // Set only in mid-paste, so keys after a finished paste still queue.
    dropping_paste_ = in_paste_;
}

}  // namespace kelu
