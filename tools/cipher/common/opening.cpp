#include "common/opening.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/sealed/sealed_form.h"
#include "common/sealing.h"
#include "common/streams/utf8_sink.h"

namespace kelu::cipher {

namespace {

constexpr std::size_t block_size = 65536;

// The bytes already read from the input, then the rest of it.
class PrefixedSource : public ByteSource {
public:
    PrefixedSource(ByteView first, ByteSource& rest) : first_(first), rest_(rest) {}
    std::size_t read(unsigned char* into, std::size_t size) override {
        const std::size_t count = std::min(size, first_.size());
        std::copy_n(first_.data(), count, into);
        first_ = first_.subspan(count);
        return count == size ? count : count + rest_.read(into + count, size - count);
    }

private:
    ByteView first_;
    ByteSource& rest_;
};

Opening not_deciphered(RereadableSource& input, std::uint64_t sealed_at, ByteSink& out, bool password_may_be_wrong) {
    out.restart();
    out.write(bytes_of(notice_opening));
    if (input.give_back(sealed_at, out) == RereadableSource::GaveBack::changed) return {status_failed};
    return {status_not_deciphered, password_may_be_wrong};
}

// The plain rule kept block by block: each block is written only once it is seen to keep it.
Opening copied(RereadableSource& input, ByteView first, ByteSink& out) {
    LockedBytes block(block_size);
    std::memcpy(block.data(), first.data(), first.size());
    std::size_t size = first.size();
    PlainRule rule;
    for (;;) {
        size += input.read(block.data() + size, block.capacity() - size);
        if (!rule.take(chars({block.data(), size}))) return not_deciphered(input, 0, out, false);
        out.write({block.data(), size});
        if (size < block.capacity()) return {status_not_sealed};
        size = 0;
    }
}

}  // namespace

Opening open_input(RereadableSource& input, ByteView password, ByteSink& out, bool utf8) {
    // Enough to tell the forms apart and to find a header's code page.
    LockedBytes first(code_page_bytes_needed);
    first.resize(input.read(first.data(), first.capacity()));
    const std::string_view start = chars(first.view());
    const std::size_t at = sealed_offset(start);
    if (at == 0 && !has_magic(start)) return copied(input, first.view(), out);

    PrefixedSource sealed(first.view().subspan(at), input);
    const std::optional<std::uint64_t> size = input.known_size();
    std::optional<Utf8Sink> converted;
    if (utf8) converted.emplace(out, recorded_code_page(start).value_or(CodePage::cp437));
    ByteSink& plain = utf8 ? static_cast<ByteSink&>(*converted) : out;
    // A regular file's size tells a form that cannot be whole before the key is derived.
    std::optional<std::uint64_t> sealed_size;
    if (size) sealed_size = *size > at ? *size - at : 0;
    const Opened opened = unseal(sealed, plain, password, sealed_size);
    if (opened == Opened::plain) return {status_done};
    return not_deciphered(input, at, out, opened == Opened::refused);
}

}  // namespace kelu::cipher
