// What the viewer sees of a file's bytes, for the tests and the fuzzer that hold what
// the console keeps of a document against the whole: each item as the line store holds
// it, until the end, the viewer's reach or a failure.
#pragma once

#include <string>
#include <vector>

#include "console/model/error.h"
#include "console/model/lines/item_reader.h"
#include "console/model/lines/view_keeper.h"
#include "console/model/text_store.h"

namespace kelu::test {

inline std::vector<std::string> as_viewed(ByteSource& source, std::size_t capacity) {
    ItemReader reader(source);
    TextStore store(capacity);
    std::vector<std::string> seen;
    for (long count = 0;; ++count) {
        if (reader.at_end()) {
            seen.push_back("<end>");
            break;
        }
        if (count == viewer_reach) {
            seen.push_back("<limit>");
            break;
        }
        try {
            LockedString item = reader.read_item(store);
            store.hold(item.size());
            seen.emplace_back(item);
        } catch (const KeluError& error) {
            seen.push_back("<error " + std::to_string(error.number()) + ">");
            break;
        }
    }
    return seen;
}

}  // namespace kelu::test
