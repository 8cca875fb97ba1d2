// Answer input: read_item and read_line type into the input field.
#include "console/console.h"
#include "console/model/answer_item.h"
#include "console/model/keys/input_field.h"
#include "console/run/printer.h"

namespace kelu {

namespace {

const Text redo_from_start = "Redo from start";

// A prompt is written at the cursor as it stands: no line end comes before it.
void write_prompt(Screen& screen, const Text& prompt) {
    for (char ch : prompt) screen.write(std::string_view(&ch, 1));
}

}  // namespace

Text Console::read_line(const Text& prompt, bool hidden) {
    // A print job ends before the next question is asked, so that a failing printer is
    // reported in its place.
    printer_->end_job();
    write_prompt(screen_, prompt);
    InputField field(screen_, hidden, code_page_);
    for (;;) {
        Text key = next_key();
        InputField::Outcome outcome = field.take(key);
        wipe(key);
        if (outcome == InputField::Outcome::entered) break;
        if (outcome == InputField::Outcome::refused) beep();
        if (outcome == InputField::Outcome::break_request) throw KeluError::break_request();
    }
    screen_.line_end();
    Text answer = field.release();
    // A hidden answer is a password: it stays in code page 437 under either code page, so
    // that the same typing opens a document under either.
    if (hidden && code_page_ != CodePage::cp437) {
        Text in_437 = converted(answer, code_page_, CodePage::cp437);
        wipe(answer);
        answer = std::move(in_437);
    }
    try {
        store_.check(answer.size());
    } catch (...) {
        wipe(answer);
        throw;
    }
    return answer;
}

Text Console::read_item(const Text& prompt, bool question_mark) {
    for (;;) {
        Text answer = read_line(question_mark ? prompt + "? " : prompt, false);
        if (std::optional<Text> item = answer_item(answer)) return std::move(*item);
        screen_.line_end();
        screen_.write(redo_from_start);
        screen_.line_end();
    }
}

}  // namespace kelu
