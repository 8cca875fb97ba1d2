/*
 * Keeps a count of the room texts take, not the texts themselves. hold checks before it charges,
 * and release must be given the same length, since both add the bookkeeping cost. join and blanks
 * only check that their result would fit; they charge nothing.
 */
#include "console/model/text_store.h"

#include <cstdlib>

#include "console/model/error.h"

namespace kelu {

std::size_t TextStore::capacity_from_setting(const std::string& setting) {
    if (setting.empty()) return default_capacity;
    char* end = nullptr;
    unsigned long long value = std::strtoull(setting.c_str(), &end, 10);
    if (*end != '\0' || value == 0) return default_capacity;
    return static_cast<std::size_t>(value);
}

void TextStore::check(std::size_t length) const {
    // A 10-byte text needs 14 bytes free, and an empty one still needs 4.
    if (used_ + length + bookkeeping > capacity_) fail(ErrorCode::out_of_string_space);
}

void TextStore::hold(std::size_t length) {
    check(length);
    used_ += length + bookkeeping;
}

void TextStore::release(std::size_t length) { used_ -= length + bookkeeping; }

Text join(const TextStore& store, const Text& first, const Text& second) {
    std::size_t length = first.size() + second.size();
    // The length limit is tested first, so an overlong result gives this error even when the store
    // is full.
    if (length > TextStore::longest_text) fail(ErrorCode::illegal_function_call);
    store.check(length);
    return first + second;
}

Text first_chars(const Text& text, long count) {
    if (count < 0) fail(ErrorCode::illegal_function_call);
    // A count beyond the end gives the whole text.
    return text.substr(0, static_cast<std::size_t>(count));
}

Text blanks(const TextStore& store, long count) {
    if (count < 0 || count > static_cast<long>(TextStore::longest_text)) fail(ErrorCode::illegal_function_call);
    store.check(static_cast<std::size_t>(count));
    return Text(static_cast<std::size_t>(count), ' ');
}

}  // namespace kelu
