// The installed kelu in a real terminal: a detached tmux session on a server of its own,
// 80 x 25, TERM=xterm-256color, in a fresh temporary folder. The test sends keys and
// reads the pane back as cells with their colours.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/files/temp_folder.h"

namespace kelu::terminal_test {

using namespace std::chrono_literals;

// A guard against a hang only: the waits end as soon as what they wait for shows.
constexpr std::chrono::milliseconds patience = 15s;

// One cell as the pane shows it. Colours are the terminal's numbers 0-15, or -1 for
// the terminal's default; a cell that was only erased (never written) reads as a
// blank in the default colours.
struct PaneCell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
};

// What a session starts with besides the defaults.
struct SessionSetup {
    // A shell redirection for kelu's standard output (for instance "> out.txt").
    std::string output_redirect = {};
    // Settings for kelu, NAME and value; a relative path names a file of the folder.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // Files laid in the folder before kelu starts, name and bytes.
    std::vector<std::pair<std::string, std::string>> files = {};
    // The kelu to run.
    std::string program = KELU_STAGE_DIR "/bin/kelu";
};

class TmuxSession {
public:
    // Starts kelu; output_redirect is a shell redirection for its standard output
    // (for instance "> out.txt"), empty for none; program is the kelu to run.
    explicit TmuxSession(const std::string& output_redirect = "", const std::string& program = KELU_STAGE_DIR "/bin/kelu");
    explicit TmuxSession(const SessionSetup& setup);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux's names: "r", "C-c", "Enter", "F1".
    void send_keys(const std::vector<std::string>& names);
    // Text typed as it stands, character by character (no key names).
    void type_text(const std::string& text);
    // Text pasted as a terminal pastes it: each line end a CR, and between the marks
    // of a bracketed paste when kelu asked for them.
    void paste(const std::string& text);
    // The same without the marks, as a terminal that does not bracket pastes sends it.
    void paste_bare(const std::string& text);
    void resize(int columns, int rows);

    // The pane: 25 rows of 80 cells.
    std::vector<std::vector<PaneCell>> cells();
    // A row (1-25) as UTF-8 text, trailing blanks removed.
    std::string row(int number);
    // The pane's cursor, row and column from 1.
    std::pair<int, int> cursor();

    // Waits until the condition holds; false when patience runs out.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = patience);
    bool wait_for_text(int row, const std::string& text, std::chrono::milliseconds limit = patience);

    // kelu's exit status once it has ended.
    std::optional<int> status();
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = patience);

    // A file of the session's folder ("" if missing). The folder also holds the
    // terminal's modes before and after kelu ran: "modes-before", "modes-after".
    std::string file(const std::string& name) const;
    const std::string& folder() const { return folder_.path(); }

private:
    std::string tmux(const std::vector<std::string>& arguments);

    test::TempFolder folder_{test::TempFolder::aside, "kelu-terminal-"};
    std::string socket_;
};

// The PC colour (0-7) a terminal colour shows.
int pc_colour(int terminal_colour);

}  // namespace kelu::terminal_test
