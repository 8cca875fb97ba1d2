// A line store: entries 0 to 1000, each a text held in the text store.
#pragma once

#include <array>

#include "console/model/text_store.h"

namespace kelu {

class LineStore {
public:
    static constexpr long last_entry = 1000;

    explicit LineStore(TextStore& store) : store_(store) {}
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    ~LineStore();

    const Text& get(long entry) const;
    void set(long entry, Text text);

private:
    static std::size_t index(long entry);

    TextStore& store_;
    std::array<Text, last_entry + 1> entries_{};
};

}  // namespace kelu
