// The bytes a password typed in UTF-8 becomes, for every character the nearest-form rule
// takes, pinned by a table on disk (tests/data/password_forms.txt): C and D by hand, the
// same character typed decomposed (a letter and its marks), and kelu's password field,
// which maps each character by the same rule (and by the 860 rule under code page 860).
// A change to any of them shows here as a changed line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sodium.h>
#include <utf8proc.h>

#include "base/text/code_page.h"
#include "base/text/cp437.h"
#include "common/passwords/password.h"

namespace kelu {
namespace {

using cipher::LockedBytes;
using cipher::PasswordStatus;

std::string hex(std::string_view bytes) {
    std::string out;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        out += two;
    }
    return out.empty() ? "-" : out;
}

// What C and D make of the typing: the bytes, "recusado" for a character that shows
// nothing, or nothing for one without a form.
std::optional<std::string> typed_form(const std::string& utf8) {
    LockedBytes password(cipher::password_capacity);
    switch (cipher::password_from_utf8(cipher::bytes_of(utf8), password)) {
    case PasswordStatus::read: return hex(cipher::chars(password.view()));
    case PasswordStatus::invisible: return "recusado";
    default: return std::nullopt;
    }
}

std::string decomposed(const std::string& utf8) {
    utf8proc_uint8_t* nfd = utf8proc_NFD(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str()));
    std::string out(reinterpret_cast<char*>(nfd));
    std::free(nfd);
    return out;
}

// One line a character: its code point, C's and D's bytes, then, where they are there,
// "nfd" and the bytes of its decomposed typing, "kelu" and the field's bytes where they
// differ, and "860" and the field's bytes under 860 where those differ.
std::string table() {
    std::string lines;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        std::string utf8;
        append_utf8(utf8, c);
        const std::optional<std::string> form = typed_form(utf8);
        if (!form) continue;
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        lines += std::string(name) + " " + *form;
        if (const std::string nfd = decomposed(utf8); nfd != utf8) lines += " nfd " + typed_form(nfd).value_or("?");
        // kelu's password field, which takes each character as it comes.
        auto field = [](const std::optional<Text>& bytes) {
            return !bytes ? std::string("?") : bytes->empty() ? std::string("recusado") : hex(*bytes);
        };
        const std::string in_437 = field(nearest_in(CodePage::cp437, c));
        const std::string in_860 = field(nearest_in(CodePage::cp860, c));
        if (in_437 != *form) lines += " kelu " + in_437;
        if (in_860 != in_437) lines += " 860 " + in_860;
        lines += "\n";
    }
    return lines;
}

TEST(PasswordTable, EveryCharacterTypedGivesThePinnedBytes) {
    ASSERT_GE(sodium_init(), 0);
    std::ifstream file(std::string(KELU_SOURCE_DIR) + "/tests/data/password_forms.txt");
    std::stringstream pinned;
    pinned << file.rdbuf();
    const std::string actual = table();
    // Line by line, so that a change names its character.
    std::istringstream want(pinned.str()), got(actual);
    std::string want_line, got_line;
    int changed = 0;
    while (changed < 10 && (std::getline(want, want_line), std::getline(got, got_line), want || got)) {
        if (!want) want_line = "(none)";
        if (!got) got_line = "(none)";
        if (want_line != got_line) {
            ADD_FAILURE() << "pinned: " << want_line << "\nnow:    " << got_line;
            ++changed;
        }
    }
    EXPECT_GT(pinned.str().size(), 0u);
}

}  // namespace
}  // namespace kelu
