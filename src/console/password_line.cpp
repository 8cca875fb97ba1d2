#include "console/password_line.h"

#include <array>
#include <vector>

#include "base/os/locked_memory.h"
#include "base/secrets/wiping_allocator.h"
#include "console/model/keys/input_field.h"
#include "console/model/keys/key_decoder.h"
#include "console/system/files/io.h"
#include "console/system/signals/run_signals.h"
#include "console/system/terminal/echo_off.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

namespace {

using Input = std::vector<TerminalInput, WipingAllocator<TerminalInput>>;

// The characters of the whole sequences in the bytes; a character cut off at the end
// stays in them for the next read.
void take_characters(LockedString& bytes, Input& input) {
    std::size_t at = 0;
    while (at < bytes.size() && at + utf8_sequence_length(static_cast<unsigned char>(bytes[at])) <= bytes.size())
        input.push_back({false, static_cast<std::uint32_t>(next_utf8(bytes, at))});
    wipe_memory(bytes.data(), at);
    bytes.erase(0, at);
}

}  // namespace

bool PasswordLine::read(std::string_view prompt, Secret& password) {
    // Keys typed before the prompt shows are dropped as the modes change. The run's own
    // handlers keep the ending signals: their flags end the wait below, and the modes
    // come back as this returns.
    EchoOff keys(fd_, EchoOff::Typing::keys, EchoOff::Signals::left);
    if (!keys.on()) return false;
    write_all(fd_, prompt);
    Screen screen;
    InputField field(screen, true, code_page_);
    LockedString bytes;
    auto block = make_locked<std::array<char, 256>>();
    for (;;) {
        Input input;
        // A key sequence that the read cut off is waited for as long as an Esc is.
        for (bool first = true; first || ends_inside_sequence(input);) {
            const Woken woken = wait_readable(fd_, first ? std::nullopt : std::optional<Millis>(escape_delay_ms));
            if (run_signals::run_ending() || woken == Woken::failed) return false;
            if (woken == Woken::timed_out) break;
            if (woken == Woken::signal) continue;
            const ssize_t got = read_some(fd_, block->data(), block->size());
            if (got <= 0) return false;  // the terminal went away
            bytes.append(block->data(), static_cast<std::size_t>(got));
            take_characters(bytes, input);
            first = input.empty();
        }
        KeyTexts typed = decode_keys(input, code_page_);
        for (Text& key : typed) {
            const InputField::Outcome outcome = field.take(key);
            wipe(key);
            if (outcome == InputField::Outcome::refused) bell();
            if (outcome == InputField::Outcome::break_request) return false;
            if (outcome == InputField::Outcome::entered) {
                for (Text& rest : typed) wipe(rest);
                write_all(fd_, "\r\n");
                Text answer = field.release();
                // A password stays in code page 437 under either code page.
                if (code_page_ != CodePage::cp437) {
                    Text in_437 = converted(answer, code_page_, CodePage::cp437);
                    wipe(answer);
                    answer = std::move(in_437);
                }
                password = std::move(answer);
                return true;
            }
        }
    }
}

void PasswordLine::say(std::string_view line) { write_all(fd_, std::string(line) + "\r\n"); }

void PasswordLine::bell() { write_all(fd_, "\a"); }

}  // namespace kelu
