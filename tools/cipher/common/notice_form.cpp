/*
 * Wraps sealed bytes behind a quoted notice and recovers them from such a form. Writing and
 * recognising share one opening text, so what one writes the other finds. Recovery seeks twice: it
 * checks the head first, then copies from the sealed offset to the end.
 */
#include "common/notice_form.h"

#include <algorithm>
#include <string>

#include "common/sealed_format.h"

namespace kelu::cipher {

namespace {

const std::string& opening_text() {
    static const std::string text = "\"" + std::string(unopened_notice) + "\"\r\n\x1a";
    return text;
}

static_assert(unopened_notice.size() <= 80 && unopened_notice.find('"') == std::string_view::npos);

}  // namespace

ByteView notice_opening() {
    const std::string& text = opening_text();
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

std::size_t sealed_offset(ByteView first_bytes) {
    ByteView opening = notice_opening();
    if (first_bytes.size() < opening.size() || !std::equal(opening.begin(), opening.end(), first_bytes.begin()))
        return 0;
    return has_sealed_magic(first_bytes.subspan(opening.size())) ? opening.size() : 0;
}

void write_notice_form(ByteSource& input, std::uint64_t sealed_at, ByteSink& out) {
    out.write(notice_opening());
    input.seek(sealed_at);
    copy_rest(input, out);
}

bool give_back_sealed(ByteSource& input, ByteSink& out) {
    unsigned char first[160];
    // The 5 are two quotes, CR, LF and Ctrl-Z, so one read has room for the opening and the
    // header.
    static_assert(sizeof first >= unopened_notice.size() + 5 + header_size);
    input.seek(0);
    const ByteView head(first, input.read(first, sizeof first));
    const std::size_t at = sealed_offset(head);
    if (at == 0) return false;
    auto header = parse_header(head.subspan(at));
    if (!header) return false;
    input.seek(at);
    if (whole_length(*header, copy_rest(input, out))) return true;
    // The length is known only after copying, so a wrong one means emptying the sink again.
    out.restart();
    return false;
}

}  // namespace kelu::cipher
