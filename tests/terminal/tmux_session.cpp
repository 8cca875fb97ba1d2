/*
 * Runs kelu under a private tmux server and turns what tmux prints into cells, rows and a cursor
 * position. Each action or question is one tmux command, started by run() and read back from a
 * file in the session's folder. The constructor lays out the folder and starts a shell script
 * around kelu; the script leaves kelu's exit status in a file that status() polls. Nothing is
 * cached, so every reading shows the pane at the time of the call, and tests wait with wait_until
 * before they check.
 */
#include "tmux_session.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/text/cp437.h"

extern char** environ;

namespace kelu::terminal_test {

namespace {

namespace fs = std::filesystem;

constexpr int pane_rows = 25;
constexpr int pane_columns = 80;

// Makes one shell word of any text: a single quote closes the quoting, stands escaped, and opens
// it again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a program with arguments (no shell) and gives its standard output. The output
// goes through a file: a tmux server started by the command keeps a pipe open.
std::string run(const std::vector<std::string>& argv, const std::string& output_file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    // A test run inside tmux must not talk to the tmux it runs in.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
    env.push_back(nullptr);
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the program has
    // been started.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid;
    // posix_spawnp looks the program up on PATH and returns an error number itself, 0 for success.
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0] + " (the terminal tests need tmux)");
    int status;
    // The output file is complete only once the command has ended; a wait broken by a signal is
    // taken up again. The command's exit status is not passed on.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(output_file, std::ios::binary);
    std::stringstream output;
    output << in.rdbuf();
    return output.str();
}

// Applies one SGR sequence's parameters to the current look.
void apply_sgr(const std::string& parameters, PaneCell& look) {
    std::vector<int> numbers;
    std::stringstream in(parameters);
    // An empty parameter counts as 0, and a sequence with none at all (ESC [ m) is a reset too.
    for (std::string part; std::getline(in, part, ';');) numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (numbers.empty()) numbers.push_back(0);
    // Parameters act from left to right on the look so far: "0;1;34" resets, then sets bold, then
    // foreground 4.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        int n = numbers[i];
        if (n == 0) look = PaneCell{};
        else if (n == 1) look.bold = true;
        else if (n == 22) look.bold = false;
        else if (n == 5) look.blink = true;
        else if (n == 25) look.blink = false;
        else if (n >= 30 && n <= 37) look.fg = n - 30;
        else if (n >= 90 && n <= 97) look.fg = n - 90 + 8;
        else if (n == 39) look.fg = -1;
        else if (n >= 40 && n <= 47) look.bg = n - 40;
        else if (n >= 100 && n <= 107) look.bg = n - 100 + 8;
        else if (n == 49) look.bg = -1;
        else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
            (n == 38 ? look.fg : look.bg) = numbers[i + 2];
            // Skips the 5 and the colour number: in "38;5;12" the 5 would otherwise switch blink
            // on.
            i += 2;
        }
    }
}

}  // namespace

TmuxSession::TmuxSession(const std::string& output_redirect, const std::string& program)
    : TmuxSession(SessionSetup{.output_redirect = output_redirect, .program = program}) {}

TmuxSession::TmuxSession(const SessionSetup& setup) {
    socket_ = folder_.path("tmux.socket");  // a server of its own, gone with the folder
    folder_.write("tmux.conf", "set -g status off\nset -g default-size 80x25\n");
    // The files must lie in the folder before new-session below, which starts kelu at once.
    for (const auto& [name, bytes] : setup.files) folder_.write(name, bytes);

    std::string settings = "LC_ALL=C.UTF-8 TERM=xterm-256color KELU_KDF_OPSLIMIT=1 KELU_KDF_MEMLIMIT=8192 ";
    // The shell applies assignments in order, so a test's own value, such as another TERM,
    // replaces the default before it.
    for (const auto& [name, value] : setup.environment) settings += name + "=" + quoted(value) + " ";

    // The shell records the terminal's modes around the run and kelu's status, then
    // keeps the pane open so that the last screen can be read.
    // Ctrl+C reaches the shell too: it must run on to record the end.
    std::string script = "trap : INT; stty -a > modes-before; " + settings + quoted(setup.program) + " " +
                         setup.output_redirect +
                         "; s=$?; stty -a > modes-after; echo $s > status.tmp; mv status.tmp status; exec sleep 100000";
    tmux({"new-session", "-d", "-s", "kelu", "-x", "80", "-y", "25", "-c", folder_.path(), "sh", "-c", script});
}

TmuxSession::~TmuxSession() {
    // run() throws when tmux cannot be started, and an exception must not leave a destructor.
    try {
        tmux({"kill-server"});
    } catch (...) {
    }
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", folder_.path("tmux.conf")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Each command overwrites the same output file, so the commands of one session must run one
    // after another.
    return run(argv, folder_.path("tmux.out"));
}

void TmuxSession::send_keys(const std::vector<std::string>& names) {
    std::vector<std::string> arguments = {"send-keys", "-t", "kelu"};
    arguments.insert(arguments.end(), names.begin(), names.end());
    tmux(arguments);
}

// With -l tmux looks up no key names: "Enter" is typed as five letters.
void TmuxSession::type_text(const std::string& text) { tmux({"send-keys", "-t", "kelu", "-l", text}); }

void TmuxSession::paste_bare(const std::string& text) {
    // The -- lets the text begin with a dash; -d below deletes the buffer once it is pasted.
    tmux({"set-buffer", "-b", "kelu-paste", "--", text});
    tmux({"paste-buffer", "-d", "-b", "kelu-paste", "-t", "kelu"});
}

void TmuxSession::paste(const std::string& text) {
    tmux({"set-buffer", "-b", "kelu-paste", "--", text});
    // With -p tmux adds the bracketed paste marks, but only if the program in the pane has asked
    // for them.
    tmux({"paste-buffer", "-p", "-d", "-b", "kelu-paste", "-t", "kelu"});
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "kelu", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::vector<PaneCell>> TmuxSession::cells() {
    // -e keeps the colours as escape sequences and -N the blanks at the ends of rows, which carry
    // colours as well.
    std::string text = tmux({"capture-pane", "-p", "-e", "-N", "-t", "kelu"});
    // Always 25 by 80, even after resize(): cells the capture does not reach stay default blanks,
    // and what lies beyond is dropped.
    std::vector<std::vector<PaneCell>> pane(pane_rows, std::vector<PaneCell>(pane_columns));
    PaneCell look;  // the captured escapes carry the look over from row to row
    int row = 0;
    int column = 0;
    for (std::size_t pos = 0; pos < text.size() && row < pane_rows;) {
        if (text[pos] == '\n') {
            ++row;
            column = 0;
            ++pos;
        } else if (text[pos] == '\x1b') {
            std::size_t end = pos + 1;
            if (end < text.size() && text[end] == '[') {
                ++end;
                while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
                // For ESC [ 3 1 m at pos 0, end stops at 4, the parameters are the two characters
                // from 2, "31", and reading goes on at 5. Sequences with another final byte are
                // skipped.
                if (end < text.size() && text[end] == 'm') apply_sgr(text.substr(pos + 2, end - pos - 2), look);
                pos = end + 1;
            } else {
                pos = end + 2;  // a character set choice, ESC ( B
            }
        } else {
            char32_t c = next_utf8(text, pos);
            if (column < pane_columns) {
                PaneCell cell = look;
                cell.ch = c;
                pane[row][column] = cell;
            }
            ++column;
        }
    }
    return pane;
}

std::string TmuxSession::row(int number) {
    std::vector<std::vector<PaneCell>> pane = cells();
    std::string out;
    // The number must be 1 to 25; it is not checked before it indexes the pane.
    for (const PaneCell& cell : pane[number - 1]) append_utf8(out, cell.ch);
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::pair<int, int> TmuxSession::cursor() {
    std::stringstream in(tmux({"display-message", "-p", "-t", "kelu", "#{cursor_y} #{cursor_x}"}));
    int row = 0;
    int column = 0;
    in >> row >> column;
    // tmux counts from 0: its "3 0" becomes row 4, column 1.
    return {row + 1, column + 1};
}

bool TmuxSession::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Tested before the clock, so the condition runs at least once even with a limit of 0; a
        // slow condition can outlast the limit.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
}

bool TmuxSession::wait_for_text(int number, const std::string& text, std::chrono::milliseconds limit) {
    // Any part of the row may match, and every try captures the pane again.
    return wait_until([&] { return row(number).find(text) != std::string::npos; }, limit);
}

std::optional<int> TmuxSession::status() {
    // The script writes status.tmp and then renames it, so "status" is either missing, which reads
    // as "", or whole.
    std::string text = file("status");
    if (text.empty()) return std::nullopt;
    return std::atoi(text.c_str());
}

std::optional<int> TmuxSession::wait_for_exit(std::chrono::milliseconds limit) {
    wait_until([&] { return status().has_value(); }, limit);
    // Read again instead of trusting the wait's result: empty means that kelu had not ended within
    // the limit.
    return status();
}

std::string TmuxSession::file(const std::string& name) const { return folder_.read(name); }

int pc_colour(int terminal_colour) {
    // The terminal's order has red at 1 and blue at 4, the PC's the reverse, and likewise yellow
    // and cyan. Bright colours keep their 8: 9 gives pc[1] + 8 = 12.
    static constexpr int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (terminal_colour < 0) return -1;
    return pc[terminal_colour % 8] + (terminal_colour % 16 >= 8 ? 8 : 0);
}

}  // namespace kelu::terminal_test
