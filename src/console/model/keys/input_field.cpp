#include "console/model/keys/input_field.h"

#include <algorithm>

#include "base/secrets/secret.h"
#include "base/secrets/wiping_allocator.h"
#include "base/text/normal_form.h"
#include "console/model/keys/keys.h"

namespace kelu {

namespace {

bool function_key(unsigned char scan) {
    return (scan >= 59 && scan <= 68)     // F1 to F10
           || (scan >= 84 && scan <= 113)  // the same with Shift, Ctrl or Alt
           || (scan >= 133 && scan <= 140);  // F11, F12 and their combinations
}

}  // namespace

InputField::InputField(Screen& screen, bool hidden, CodePage code_page)
    : screen_(screen), hidden_(hidden), code_page_(code_page), start_{screen.row(), screen.column()} {
    // The text never moves to a new buffer, so that wiping the one buffer wipes it all.
    text_.reserve(longest_answer + 1);
}

InputField::~InputField() {
    text_.resize(text_.capacity());
    wipe(text_);
}

Text InputField::release() {
    Text answer(text_.begin(), text_.end());
    text_.resize(text_.capacity());
    wipe_memory(text_.data(), text_.size());
    text_.clear();
    cursor_ = 0;
    return answer;
}

InputField::Outcome InputField::take(const Text& key) {
    if (key == keys::enter) {
        insert_ = false;
        return Outcome::entered;
    }
    if (key == keys::ctrl_c) return Outcome::break_request;
    Outcome outcome = edit(key);
    show();
    return outcome;
}

InputField::Outcome InputField::edit(const Text& key) {
    if (std::optional<char32_t> c = keys::formless_character(key)) return formless(*c);
    if (key.size() == 1) {
        auto ch = static_cast<unsigned char>(key[0]);
        if (ch >= 32 && ch != 127) return put(ch) ? Outcome::typing : Outcome::refused;
        if (key == keys::backspace) {
            if (cursor_ > 0) text_.erase(--cursor_, 1);
            return Outcome::typing;
        }
        if (key == keys::esc) {
            insert_ = false;
            text_.clear();
            cursor_ = 0;
            return Outcome::typing;
        }
        return Outcome::refused;
    }
    if (key.size() != 2 || key[0] != '\0') return Outcome::refused;

    auto scan = static_cast<unsigned char>(key[1]);
    switch (scan) {
    case keys::scan_left:
        insert_ = false;
        if (cursor_ > 0) --cursor_;
        return Outcome::typing;
    case keys::scan_right:
        insert_ = false;
        if (cursor_ < text_.size()) {
            ++cursor_;
            return Outcome::typing;
        }
        return put(' ') ? Outcome::typing : Outcome::refused;
    case keys::scan_home:
        insert_ = false;
        cursor_ = 0;
        return Outcome::typing;
    case keys::scan_end:
        insert_ = false;
        cursor_ = text_.size();
        return Outcome::typing;
    case keys::scan_del:
        if (cursor_ < text_.size()) text_.erase(cursor_, 1);
        return Outcome::typing;
    case keys::scan_ins:
        insert_ = !insert_;
        return Outcome::typing;
    default:
        return function_key(scan) ? Outcome::typing : Outcome::refused;
    }
}

// A character that shows nothing of its own. A mark composes with the character before
// the typing cursor, as a letter typed with its mark would be; with nothing before it, it
// beeps. Anything else stands alone and is dropped, but a password would lose it unseen,
// so there it beeps.
InputField::Outcome InputField::formless(char32_t c) {
    if (combining_mark(c)) {
        if (cursor_ == 0) return Outcome::refused;
        if (compose_before_cursor(c)) return Outcome::typing;
    }
    return hidden_ ? Outcome::refused : Outcome::typing;
}

// The character before the typing cursor and the mark, as one character of normal form
// C, takes its place when its nearest form is one printable byte.
bool InputField::compose_before_cursor(char32_t mark) {
    char& before = text_[cursor_ - 1];
    std::optional<char32_t> letter = composed(glyph_of(code_page_, static_cast<unsigned char>(before)), mark);
    if (!letter) return false;
    std::optional<Text> form = nearest_in(code_page_, *letter);
    bool taken = form && form->size() == 1 && static_cast<unsigned char>((*form)[0]) >= 32 && (*form)[0] != 127;
    if (taken) before = (*form)[0];
    if (form) wipe(*form);
    return taken;
}

// Puts a character at the typing cursor, over the one there or pushed in before it.
bool InputField::put(unsigned char ch) {
    bool grows = insert_ || cursor_ == text_.size();
    if (grows && text_.size() >= longest_answer) return false;
    if (grows) text_.insert(cursor_, 1, static_cast<char>(ch));
    else text_[cursor_] = static_cast<char>(ch);
    ++cursor_;
    return true;
}

void InputField::show() {
    if (hidden_) return;
    draw();
    const Place& at = places_[cursor_];
    screen_.place_cursor(at.row, at.column);
}

// Writes the text from the start, with blanks over cells it no longer covers, by the
// writing rules: it wraps at column 80 and scrolls the window as written text does.
void InputField::draw() {
    screen_.place_cursor(start_.row, start_.column);
    places_.clear();
    std::size_t cells = std::max(text_.size(), drawn_);
    for (std::size_t i = 0; i < cells; ++i) {
        follow_scroll();
        char ch = i < text_.size() ? text_[i] : ' ';
        screen_.write(std::string_view(&ch, 1));
        if (i < text_.size()) places_.push_back({screen_.row(), screen_.column() - 1});
        if (i + 1 == text_.size()) places_.push_back({screen_.row(), screen_.column()});
    }
    if (text_.empty()) places_.push_back(start_);
    drawn_ = text_.size();
}

// When the next character scrolls the window, what the field has drawn in it moves up.
void InputField::follow_scroll() {
    if (screen_.column() != Screen::full_row) return;
    int top = screen_.window_top();
    int bottom = screen_.window_bottom();
    int row = screen_.row();
    if (row != bottom && !(row == Screen::rows && bottom < Screen::rows)) return;
    auto move_up = [&](Place& place) {
        if (place.row > top && place.row <= bottom) --place.row;
    };
    move_up(start_);
    for (Place& place : places_) move_up(place);
}

}  // namespace kelu
