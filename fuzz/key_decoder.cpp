// The terminal key decoder. Input bytes become units of terminal input: 0xFF and a byte is
// a key code (those of key_codes and any past them), 0xFE and four bytes any code point,
// every other byte the character of that value (so escape sequences are plain ASCII to the
// fuzzer). Checked: every key is one byte other than NUL, NUL and a scan code, or a
// formless key of the character it came from; no unit gives more keys than the longest
// nearest form has characters; and without an Esc a key code gives one key, a character
// one for each character of its nearest form (one if that is empty or it has none). The
// code page is 437 or 860 as the input's length is even or odd.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "console/model/keys/key_decoder.h"

namespace {

using namespace kelu;

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<TerminalInput> input;
    bool escape = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 1 < size) {
            input.push_back({true, data[++i]});
        } else if (data[i] == 0xFE && i + 4 < size) {
            std::uint32_t value = 0;
            for (int b = 0; b < 4; ++b) value = value << 8 | data[++i];
            input.push_back({false, value});
        } else {
            input.push_back({false, data[i]});
        }
        escape = escape || (!input.back().key_code && input.back().value == 27);
    }

    const CodePage page = size % 2 == 0 ? CodePage::cp437 : CodePage::cp860;
    KeyTexts keys = decode_keys(input, page);
    check(keys.size() <= 3 * input.size());
    if (!escape) {
        std::size_t expected = 0;
        for (const TerminalInput& in : input) {
            std::optional<Text> form = nearest_in(page, in.value);
            expected += in.key_code || in.value == 0 || in.value == 127 || !form || form->empty() ? 1 : form->size();
        }
        check(keys.size() == expected);
    }
    for (const Text& key : keys) {
        std::optional<char32_t> formless = keys::formless_character(key);
        check((key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0') ||
              (formless && nearest_in(page, *formless) == Text{} && keys::formless(*formless) == key));
    }
    return 0;
}
