/*
 * Carries out the program's screen, keyboard, timing and text operations on a screen model, a key
 * queue and a device. Writing alters only the model; the terminal sees it when the model is
 * presented, which happens before waits, on a beep or delay, and at the end. What each wait on the
 * device brings in goes to the key queue, from which keys are taken one at a time. A break or
 * hang-up is noticed by polling and thrown as an error at the next check.
 */
#include "console/console.h"

#include <cmath>

#include "console/disk/files.h"
#include "console/folder_targets.h"
#include "console/model/keys/keys.h"
#include "console/run/command_search.h"
#include "console/run/print_form.h"
#include "console/run/printer.h"
#include "console/sealing/document_seals.h"
#include "console/system/processes/program_search.h"

namespace kelu {

namespace {

// The PC timer ticks 18.2 times a second; a timed pause lasts whole ticks.
Millis pause_length(long seconds) {
    // One second is 18.2 ticks, rounded to 18, which lasts 989 ms; ten seconds are 182 ticks,
    // exactly 10000 ms.
    long ticks = std::lround(static_cast<double>(seconds) * 18.2);
    return Millis(std::lround(static_cast<double>(ticks) * 1000.0 / 18.2));
}

constexpr long longest_timed_pause = 131071;

}  // namespace

// Members are initialized in the order the class declares them, so code_page_ and store_ must stay
// declared before the printer and the file table that take them.
Console::Console(Device& device, const Settings& settings)
    : device_(device),
      settings_(settings),
      code_page_(code_page_named(settings.code_page).value_or(CodePage::cp437)),
      store_(TextStore::capacity_from_setting(settings.string_space)),
      files_(std::make_unique<FileTable>(store_)),
      printer_(std::make_unique<Printer>(
          Printer::Setup{.setting = settings.printer,
                         .form = chosen_print_form(settings.printer_form),
                         .search_path = search_path(settings.path),
                         .code_page = code_page_,
                         .environment = settings.environment})) {
    printer_->stop_waiting_when([this] { return run_ending(); });
    seals_ = std::make_unique<DocumentSeals>(SealingSettings{command_settings(), code_page_, store_.capacity()},
                                             run_waits());
}

bool Console::run_ending() const { return device_.break_requested() || device_.hangup_requested(); }

RunWaits Console::run_waits() {
    // Runs each time a seal or search waits: the model is shown first, and keys that come
    // meanwhile are queued for later prompts.
    return RunWaits{[this](int watch_fd) {
                        device_.present(screen_);
                        keys_.collect(device_.wait(std::nullopt, watch_fd));
                    },
                    [this] { return run_ending(); }};
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
Console::~Console() = default;

// The place is recorded before the check, so a break thrown here is reported at the new step.
void Console::step(Place place) {
    place_ = place;
    step_check();
}

void Console::step_check() {
    if (run_ending()) throw KeluError::break_request();
}

void Console::clear_screen() { screen_.clear(); }

void Console::set_colors(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15) fail(ErrorCode::illegal_function_call);
    screen_.set_colors(foreground, background);
}

void Console::move_cursor(std::optional<int> row, std::optional<int> column) {
    // Both coordinates are checked before the cursor moves, so a bad column does not leave the row
    // changed.
    if (row && !screen_.row_allowed(*row)) fail(ErrorCode::illegal_function_call);
    if (column && (*column < 1 || *column > Screen::columns)) fail(ErrorCode::illegal_function_call);
    screen_.move_cursor(row, column);
}

void Console::write_text(std::string_view text) { screen_.write(text); }

void Console::write_line(std::string_view text) {
    screen_.write(text);
    screen_.line_end();
}

void Console::write_below_window(std::string_view text) {
    // With the window reaching the last row, that row would belong to the scrolling text, so the
    // call is refused.
    if (screen_.window_bottom() == Screen::rows) fail(ErrorCode::illegal_function_call);
    const int row = screen_.row(), column = screen_.column();
    screen_.move_cursor(Screen::rows, 1);
    screen_.write(text);
    screen_.place_cursor(row, column);
}

void Console::write_number(long number) { write_line(number_text(number)); }

void Console::set_text_window(int top, int bottom) {
    if (top < 1 || top > bottom || bottom > Screen::rows) fail(ErrorCode::illegal_function_call);
    screen_.set_window(top, bottom);
}

void Console::reset_text_window() { screen_.reset_window(); }

Text Console::poll_key() {
    keys_.collect(device_.wait(device_.now()));
    if (keys_.empty()) return Text{};
    return keys_.take();
}

void Console::drop_typed_ahead() {
    // Dropped before the prompt goes out, so that a key typed once it shows is kept.
    keys_.collect(device_.wait(device_.now()));
    keys_.drop_typed_ahead();
    before_wait();
}

void Console::before_wait() {
    printer_->end_job();
    device_.present(screen_);
}

void Console::wait_for_key() {
    keys_.collect(device_.wait(device_.now()));
    // A key already queued ends the wait without a break check; next_key checks first, so there a
    // pending break wins over queued keys.
    while (keys_.empty()) {
        step_check();
        before_wait();
        keys_.collect(device_.wait(std::nullopt));
    }
}

Text Console::next_key() {
    for (;;) {
        step_check();
        if (!keys_.empty()) break;
        before_wait();
        keys_.collect(device_.wait(std::nullopt));
    }
    return keys_.take();
}

void Console::beep() {
    screen_.ring_bell();
    device_.present(screen_);
}

void Console::pause(long seconds) {
    // Keys that came before the pause stay queued and do not end it.
    keys_.collect(device_.wait(device_.now()));
    before_wait();
    std::optional<Millis> deadline;
    // Outside 1 to longest_timed_pause, 0 and negative values included, no deadline is set and the
    // pause lasts until a key or the end of the run.
    if (seconds >= 1 && seconds <= longest_timed_pause) deadline = device_.now() + pause_length(seconds);
    for (;;) {
        Arrivals arrivals = device_.wait(deadline);
        keys_.collect(arrivals);
        if (arrivals.pressed || run_ending()) return;
        // The deadline is a fixed point in time, so a wait that returns early resumes for the
        // remainder only.
        if (deadline && device_.now() >= *deadline) return;
    }
}

void Console::delay(Millis duration) {
    device_.present(screen_);
    keys_.collect(device_.sleep(duration));
}

Millis Console::now() const { return device_.now(); }

void Console::end_program() {
    close_everything();
    device_.present(screen_);
    // Leaves by exception, after everything is closed and the last screen shown.
    throw ProgramEnd{};
}

void Console::close_everything() {
    // File 1 gives its last block to its journal first.
    files_->close_all();
    // 0 means that no open file reads an unsealed document.
    held_number_ = 0;
    printer_->close();
    seals_->drop_all();
    targets_.reset();
}

// The kelu:: is needed: unqualified, the name would find this member itself. The store is passed
// along by join and blanks, which make new texts, but not by first_chars.
Text Console::join(const Text& first, const Text& second) const { return kelu::join(store_, first, second); }

Text Console::first_chars(const Text& text, long count) const { return kelu::first_chars(text, count); }

Text Console::blanks(long count) const { return kelu::blanks(store_, count); }

}  // namespace kelu
