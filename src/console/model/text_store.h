// The text store: every text the program holds (line store entries, answers, file
// items, joined texts) is charged here, and "Out of string space" ends the run when
// a new one does not fit.
#pragma once

#include <cstddef>
#include <string>

#include "base/text/cp437.h"

namespace kelu {

class TextStore {
public:
    static constexpr std::size_t default_capacity = 16u << 20;  // KELU_STRING_SPACE overrides
    static constexpr std::size_t bookkeeping = 4;               // cost of each text beside its bytes
    static constexpr std::size_t longest_text = 32767;

    explicit TextStore(std::size_t capacity = default_capacity) : capacity_(capacity) {}

    // The capacity a KELU_STRING_SPACE setting (bytes) gives: the default when it is
    // empty or not a whole number above 0.
    static std::size_t capacity_from_setting(const std::string& setting);

    // Fails with "Out of string space" unless a text of this length fits beside what is held.
    void check(std::size_t length) const;
    // Takes a text into the store (after check) and gives one back.
    void hold(std::size_t length);
    void release(std::size_t length);

    std::size_t used() const { return used_; }
    std::size_t capacity() const { return capacity_; }

private:
    std::size_t capacity_;
    std::size_t used_ = 0;
};

// The text operations of the logic; each checks its arguments and the store.
Text join(const TextStore& store, const Text& first, const Text& second);
Text first_chars(const Text& text, long count);
Text blanks(const TextStore& store, long count);

}  // namespace kelu
