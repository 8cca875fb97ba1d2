// A terminal emulator between a running command and the screen model: it starts
// from what the model shows, draws the command's output, and hands what changed
// back to the model cell by cell, colours mapped to the PC's sixteen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/text/code_page.h"
#include "console/model/screen.h"

struct VTerm;
struct VTermScreen;

namespace kelu {

class EmulatedScreen {
public:
    // The model's bytes are in the run's code page.
    explicit EmulatedScreen(Screen& model, CodePage code_page = CodePage::cp437);
    ~EmulatedScreen();
    EmulatedScreen(const EmulatedScreen&) = delete;
    EmulatedScreen& operator=(const EmulatedScreen&) = delete;

    // Draws output of the command and copies the cells it changed, and the cursor, into the model.
    void feed(std::string_view output);
    // A key typed while the command runs (a key text of the console).
    void key(const Text& key);
    // Bytes for the command: typed keys as a terminal sends them, answers to its queries.
    std::string take_replies();
    // Leaves the model's cursor where the command left it; below the text window a line end follows.
    void finish();

private:
    struct Callbacks;
    friend struct Callbacks;

    void seed();
    void copy_changes();
    Cell model_cell(int row, int column) const;

    Screen& model_;
    CodePage code_page_;
    VTerm* vt_;
    VTermScreen* vscreen_;
    std::array<std::array<bool, Screen::columns>, Screen::rows> changed_{};
    std::string replies_;
};

// PC colour numbers and the terminal's ANSI numbers differ in the order of red and
// blue; the mapping is its own inverse.
int pc_to_ansi(int colour);

}  // namespace kelu
