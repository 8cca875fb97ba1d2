// The input field of an answer being typed: its text (at most 255 characters), the
// typing cursor, the insert flag, and where the text stands on the screen.
#pragma once

#include <vector>

#include "base/text/code_page.h"
#include "console/model/screen.h"

namespace kelu {

class InputField {
public:
    static constexpr std::size_t longest_answer = 255;

    // Starts at the screen cursor. A hidden field shows nothing and leaves the
    // cursor where it started. A mark composes with the letter before it in the code page.
    InputField(Screen& screen, bool hidden, CodePage code_page = CodePage::cp437);
    // Wipes the text: it may be a password.
    ~InputField();
    InputField(const InputField&) = delete;
    InputField& operator=(const InputField&) = delete;

    enum class Outcome { typing, entered, refused, break_request };
    // Acts on one key as poll_key gives it; a refused key wants the bell.
    Outcome take(const Text& key);

    const Text& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insert() const { return insert_; }
    // Gives the text away; the field is empty and wiped afterwards.
    Text release();

private:
    struct Place {
        int row;
        int column;  // 81: the full-row state after a character in column 80
    };

    Outcome edit(const Text& key);
    Outcome formless(char32_t c);
    bool compose_before_cursor(char32_t mark);
    bool put(unsigned char ch);
    void show();
    void draw();
    void follow_scroll();

    Screen& screen_;
    bool hidden_;
    CodePage code_page_;
    Text text_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
    Place start_;
    std::size_t drawn_ = 0;       // cells the field has drawn on from its start
    std::vector<Place> places_;  // where each character of the text stands
};

}  // namespace kelu
