// The item reader over bytes in memory. The first input byte sets how many bytes each fill
// of the buffer gets; the rest is the file. Checked: the reader ends within a bounded
// number of items, fails only with "Input past end of file", gives the same items however
// its buffer is filled, never gives a NUL or a Ctrl-Z, and gives back as typed every line
// written in the quoted form (the texts between double quotes of the same bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/model/error.h"
#include "console/model/lines/item_reader.h"

namespace {

using namespace kelu;

void check(bool holds) {
    if (!holds) std::abort();
}

// Every item up to the end of the data, and whether reading ended with only blanks left.
struct Items {
    std::vector<Text> items;
    bool past_end = false;
    bool operator==(const Items&) const = default;
};

Items read_all(const std::string& file, std::size_t chunk) {
    MemorySource source(file, chunk);
    ItemReader reader(source);
    TextStore store;
    Items result;
    // Each item takes at least one byte, so more items than bytes is a loop that never ends.
    while (!reader.at_end()) {
        check(result.items.size() <= file.size());
        try {
            result.items.emplace_back(reader.read_item(store));
        } catch (const KeluError& error) {
            check(error.number() == static_cast<int>(ErrorCode::input_past_end_of_file));
            result.past_end = true;
            break;
        }
    }
    check(reader.at_end());
    for (const Text& item : result.items)
        check(item.find('\0') == Text::npos && item.find('\x1a') == Text::npos);
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t chunk = 1 + data[0] * ItemReader::buffer_size / 256;
    const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);

    Items items = read_all(file, chunk);
    check(items == read_all(file, ItemReader::buffer_size));

    // The same bytes as texts between double quotes, written one a line and read back.
    std::vector<Text> texts(1);
    for (char c : file) {
        if (c == '"') texts.emplace_back();
        else if (c != '\0' && c != '\x1a') texts.back().push_back(c);
    }
    std::string written;
    for (const Text& text : texts) written += "\"" + text + "\"\r\n";
    Items back = read_all(written, chunk);
    check(!back.past_end && back.items == texts);
    return 0;
}
