// A line store: entries 0 to 1000, each a text held in the text store. The entries lie
// in locked memory, wiped when they are replaced or emptied, since they hold the lines
// of deciphered and typed documents.
#pragma once

#include <string_view>

#include "base/os/locked_memory.h"
#include "console/model/text_store.h"

namespace kelu {

class LineStore {
public:
    static constexpr long last_entry = 1000;

    explicit LineStore(TextStore& store);
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    ~LineStore();

    std::string_view get(long entry) const;
    void set(long entry, LockedString&& text);
    void set(long entry, std::string_view text);
    void set(long entry, const char* text) { set(entry, std::string_view(text)); }
    // Takes a text from ordinary memory and wipes it there.
    void set(long entry, Text&& text);
    // Every entry wiped and emptied, its room given back to the text store.
    void wipe();

private:
    static std::size_t index(long entry);

    TextStore& store_;
    struct Entries;
    LockedPtr<Entries> entries_;
};

}  // namespace kelu
