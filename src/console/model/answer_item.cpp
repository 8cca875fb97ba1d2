/*
 * Cuts one item from an answer with an index that only moves forward, then requires that nothing
 * but separators is left.
 */
#include "console/model/answer_item.h"

namespace kelu {

namespace {

bool separator(char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; }

}  // namespace

std::optional<Text> answer_item(const Text& answer) {
    std::size_t at = 0;
    while (at < answer.size() && separator(answer[at])) ++at;

    Text item;
    if (at < answer.size() && answer[at] == '"') {
        std::size_t close = answer.find('"', at + 1);
        if (close == Text::npos) close = answer.size();
        item = answer.substr(at + 1, close - at - 1);
        at = close < answer.size() ? close + 1 : close;
    } else {
        std::size_t comma = answer.find(',', at);
        if (comma == Text::npos) comma = answer.size();
        item = answer.substr(at, comma - at);
        // For an item of blanks alone, npos + 1 wraps to 0 and the whole item is erased.
        item.erase(item.find_last_not_of(' ') + 1);
        at = comma;
    }

    // The comma that ended an item is still at this index, so "a,b" and "a," both give nothing.
    for (; at < answer.size(); ++at)
        if (!separator(answer[at])) return std::nullopt;
    return item;
}

}  // namespace kelu
