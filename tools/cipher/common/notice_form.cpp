#include "common/notice_form.h"

#include <algorithm>
#include <string>

#include "common/sealed_format.h"

namespace kelu::cipher {

namespace {

const std::string& opening() {
    static const std::string text = "\"" + std::string(unopened_notice) + "\"\r\n\x1a";
    return text;
}

static_assert(unopened_notice.size() <= 80 && unopened_notice.find('"') == std::string_view::npos);

}  // namespace

Bytes notice_form(ByteView sealed) {
    Bytes form(opening().begin(), opening().end());
    form.insert(form.end(), sealed.begin(), sealed.end());
    return form;
}

std::optional<ByteView> sealed_in_notice_form(ByteView file) {
    const std::string& head = opening();
    if (file.size() < head.size() ||
        !std::equal(head.begin(), head.end(), file.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return std::nullopt;
    ByteView sealed = file.subspan(head.size());
    if (!has_sealed_magic(sealed)) return std::nullopt;
    return sealed;
}

std::optional<ByteView> restorable_in_notice_form(ByteView file) {
    auto sealed = sealed_in_notice_form(file);
    if (!sealed || !parse_header(*sealed)) return std::nullopt;
    return sealed;
}

}  // namespace kelu::cipher
