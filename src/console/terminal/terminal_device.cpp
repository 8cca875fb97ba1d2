#include "console/terminal/terminal_device.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include <curses.h>

#include "base/secrets/wiping_allocator.h"
#include "console/model/keys/key_decoder.h"
#include "console/system/files/io.h"
#include "console/system/terminal/terminal_line.h"
#include "console/system/waiting/readiness.h"
#include "console/terminal/curses_keys.h"
#include "console/terminal/terminal_look.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/terminfo_strings.h"

namespace kelu {

namespace {

constexpr const char* small_terminal_notice = "KELU precisa de um terminal de 80 x 25; aumente a janela.";

// The screen that is open and its terminal, for the exit hook.
SCREEN* open_screen = nullptr;
int open_fd = -1;

// Bracketed paste (xterm's private mode 2004) marks where a paste begins and ends. A
// terminal whose cursor addressing is ECMA-48's ignores a private mode it lacks, so
// those are all asked; others are sent nothing.
std::string bracketed_paste(bool on) {
    if (terminfo("cup", 0, 0).rfind("\x1b[", 0) != 0) return {};
    return on ? "\x1b[?2004h" : "\x1b[?2004l";
}

void end_open_screen() {
    if (open_screen) {
        write_all(open_fd, bracketed_paste(false));
        endwin();
    }
    open_screen = nullptr;
}


class TerminalDevice : public Device {
public:
    TerminalDevice(SCREEN* screen, FILE* tty, int fd, bool interactive, CodePage code_page, LastScreen last)
        : screen_(screen), tty_(tty), fd_(fd), interactive_(interactive), code_page_(code_page),
          glyphs_(glyph_table(code_page)), last_(last) {
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        set_escdelay(escape_delay_ms);
        // Ctrl+S and Ctrl+Q are keys, not flow control: a stopped output would look like a hang.
        keys_not_flow_control(fd_);
        def_prog_mode();
        if (has_colors()) {
            start_color();
            // Every cell of the screen names its colours; with the terminal's own
            // default for pair 0, ncurses need not reset the colours after each refresh.
            use_default_colors();
            colours_ = COLORS;
        }
        curs_set(1);
        open_screen = screen_;
        open_fd = fd_;
        write_all(fd_, bracketed_paste(true));
    }

    ~TerminalDevice() override {
        finish();
        delscreen(screen_);
        if (tty_) std::fclose(tty_);
        terminal_signals::uninstall();
    }

    // After finish() the terminal is the shell's again: nothing more is drawn or read.
    void present(Screen& screen) override {
        int bells = screen.take_bells();
        if (finished_) return;
        shown_ = screen;
        draw();
        for (; bells > 0; --bells) beep();
    }

    Arrivals wait(std::optional<Millis> deadline, int watch_fd) override {
        Arrivals arrivals;
        for (;;) {
            read_keys(arrivals);
            terminal_signals::Events events = take_events();
            arrivals.break_pressed |= events.brk;
            if (arrivals.pressed || events.brk || events.hangup || gone_ || finished_) return arrivals;
            std::optional<Millis> timeout;
            if (deadline) {
                timeout = *deadline - now();
                if (*timeout <= Millis(0)) return arrivals;
            }
            pollfd fds[2] = {{fd_, POLLIN, 0}, {watch_fd, POLLIN, 0}};
            if (wait_ready(std::span(fds, watch_fd >= 0 ? 2 : 1), timeout) == Woken::failed) return arrivals;
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) lose_terminal();
            if (watch_fd >= 0 && fds[1].revents != 0) {
                read_keys(arrivals);
                arrivals.break_pressed |= take_events().brk;
                return arrivals;
            }
        }
    }

    Arrivals sleep(Millis duration) override {
        Arrivals arrivals;
        Millis end = now() + duration;
        for (;;) {
            read_keys(arrivals);
            take_events();
            Millis left = end - now();
            if (left <= Millis(0)) return arrivals;
            pollfd fds[1] = {{fd_, POLLIN, 0}};
            // A terminal that is gone or given back is not waited on, only the time.
            std::size_t count = gone_ || finished_ ? 0 : 1;
            if (wait_ready(std::span(fds, count), left) == Woken::failed) return arrivals;
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) lose_terminal();
        }
    }

    Millis now() override {
        return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
    }

    bool break_requested() override { return terminal_signals::break_requested(); }
    bool hangup_requested() override { return terminal_signals::hangup_requested(); }
    bool interactive() override { return interactive_; }

    void plain_output(std::string_view cp437_text) override {
        if (!is_terminal(1)) write_all(1, utf8_of(code_page_, cp437_text));
    }

    void command_mode(bool on) override {
        if (on == raw_ || finished_) return;
        raw_ = on;
        if (on) {
            raw();
        } else {
            noraw();
            cbreak();
        }
        keys_not_flow_control(fd_);
        def_prog_mode();
    }

    void finish() override {
        if (finished_) return;
        finished_ = true;
        if (raw_) command_mode(false);
        endwin();
        open_screen = nullptr;
        // The terminal is back on the screen it showed before the program (or never
        // left it); the last screen of the program is written there again so that it
        // stays visible, with the cursor where the program left it.
        if (gone_) return;
        if (last_ == LastScreen::kept) write_all(fd_, replay() + bracketed_paste(false));
        else write_all(fd_, (terminfo("rmcup").empty() ? terminfo("clear") : std::string()) + bracketed_paste(false));
    }

private:
    terminal_signals::Events take_events() {
        terminal_signals::Events events = terminal_signals::take();
        if (events.resize && !finished_) resize();
        return events;
    }

    void lose_terminal() {
        gone_ = true;
        terminal_signals::request_hangup();
    }

    void read_keys(Arrivals& arrivals) {
        if (gone_ || finished_) return;
        std::vector<TerminalInput, WipingAllocator<TerminalInput>> input;
        wint_t ch;
        do {
            for (int got; (got = get_wch(&ch)) != ERR;) {
                if (got == KEY_CODE_YES && ch == KEY_RESIZE) continue;
                if (got == KEY_CODE_YES) input.push_back({true, curses_key_code(static_cast<int>(ch))});
                else input.push_back({false, static_cast<std::uint32_t>(ch)});
            }
            // A key sequence that the read cut off (the end mark of a long paste) is
            // waited for as long as an Esc is.
        } while (ends_inside_sequence(input) && input_within(escape_delay_ms));
        ch = 0;
        if (input.empty()) return;
        KeyTexts keys = decode_keys(input, code_page_);
        // Keys pressed while the screen is too small were typed blind: they are dropped.
        // The marks of a paste still pass, so that the program knows where a paste ends.
        if (notice_) {
            std::erase_if(keys, [](const Text& key) { return key != keys::paste_start && key != keys::paste_end; });
            if (keys.empty()) return;
        }
        arrivals.pressed = true;
        for (Text& key : keys) arrivals.keys.push_back(std::move(key));
    }

    bool input_within(int milliseconds) const {
        pollfd fd{fd_, POLLIN, 0};
        return wait_ready({&fd, 1}, Millis(milliseconds)) == Woken::ready;
    }

    bool fits() const { return LINES >= Screen::rows && COLS >= Screen::columns; }

    void resize() {
        if (std::optional<WindowSize> size = window_size(fd_)) resize_term(size->rows, size->columns);
        erase();
        clearok(curscr, TRUE);
        drawn_.reset();
        draw();
    }

    void draw() {
        if (!fits()) {
            if (!notice_) erase();
            notice_ = true;
            mvaddnstr(0, 0, small_terminal_notice, COLS);
            move(0, 0);
            refresh();
            return;
        }
        if (notice_) {
            erase();
            drawn_.reset();
        }
        notice_ = false;
        // Only the cells that changed since the last screen go to curses: a key's echo
        // costs one cell, not the whole screen.
        for (int row = 1; row <= Screen::rows; ++row)
            for (int column = 1; column <= Screen::columns; ++column)
                if (!drawn_ || !(drawn_->cell(row, column) == shown_.cell(row, column)))
                    put(row, column, shown_.cell(row, column));
        drawn_ = shown_;
        move(shown_.row() - 1, shown_.visible_column() - 1);
        refresh();
    }

    void put(int row, int column, const Cell& cell) {
        Look look = cell_look(cell, colours_);
        attr_t attrs = (look.bold ? A_BOLD : 0) | (look.blink ? A_BLINK : 0) | (look.reverse ? A_REVERSE : 0);
        wchar_t glyph[2] = {glyphs_[cell.ch], L'\0'};
        cchar_t shown;
        setcchar(&shown, glyph, attrs, pair(look), nullptr);
        mvadd_wch(row - 1, column - 1, &shown);
    }

    // Colour pairs are made as the screen first needs them.
    short pair(const Look& look) {
        if (look.fg < 0) return 0;
        short& number = pairs_[static_cast<std::size_t>(look.fg * 8 + look.bg)];
        if (number == 0 && next_pair_ < COLOR_PAIRS) {
            init_pair(next_pair_, look.fg, look.bg);
            number = next_pair_++;
        }
        return number;
    }

    // The last screen as terminal output, drawn through terminfo.
    std::string replay() const {
        std::string out = terminfo("sgr0") + terminfo("clear");
        int rows = std::min(LINES, Screen::rows);
        int columns = std::min(COLS, Screen::columns);
        std::optional<Look> current;
        for (int row = 1; row <= rows; ++row) {
            out += terminfo("cup", row - 1, 0);
            for (int column = 1; column <= columns; ++column) {
                const Cell& cell = shown_.cell(row, column);
                Look look = cell_look(cell, colours_);
                if (look != current) out += look_text(look);
                current = look;
                char bytes[MB_LEN_MAX];
                std::mbstate_t state{};
                std::size_t n = std::wcrtomb(bytes, glyphs_[cell.ch], &state);
                if (n != static_cast<std::size_t>(-1)) out.append(bytes, n);
            }
        }
        out += terminfo("sgr0");
        out += terminfo("cup", std::min(shown_.row(), rows) - 1, std::min(shown_.visible_column(), columns) - 1);
        return out;
    }

    static std::string look_text(const Look& look) {
        std::string out = terminfo("sgr0");
        if (look.bold) out += terminfo("bold");
        if (look.blink) out += terminfo("blink");
        if (look.reverse) out += terminfo("rev");
        if (look.fg >= 0) out += terminfo("setaf", look.fg) + terminfo("setab", look.bg);
        return out;
    }

    SCREEN* screen_;
    FILE* tty_;
    int fd_;
    bool interactive_;
    CodePage code_page_;
    std::array<wchar_t, 256> glyphs_;
    int colours_ = 0;
    std::array<short, 16 * 8> pairs_{};
    short next_pair_ = 1;
    Screen shown_;
    std::optional<Screen> drawn_;  // what curses was last given, while the screen shows it
    bool notice_ = false;
    bool raw_ = false;
    bool gone_ = false;
    bool finished_ = false;
    LastScreen last_;
};

// What undoes the screen's settings on a crash: the normal screen, cursor and keypad.
std::string crash_restore_bytes() {
    return terminfo("sgr0") + terminfo("cnorm") + terminfo("rmkx") + bracketed_paste(false) + terminfo("rmcup");
}

}  // namespace

std::unique_ptr<Device> open_terminal_device(const std::string& term_name, CodePage code_page, LastScreen last) {
    std::setlocale(LC_ALL, "");
    bool interactive = is_terminal(0) && is_terminal(1);

    // With input or output redirected, the screen and keyboard are the controlling terminal.
    FILE* tty = nullptr;
    FILE* in = stdin;
    FILE* out = stdout;
    if (!interactive) {
        tty = std::fopen("/dev/tty", "r+e");
        if (!tty) {
            std::fputs("KELU precisa de um terminal, e este processo não tem nenhum.\n", stderr);
            return nullptr;
        }
        in = out = tty;
    }
    int fd = fileno(out);
    termios shell_modes = terminal_modes(fd).value_or(termios{});

    // Before the screen opens, so that ncurses leaves these signals to us.
    if (!terminal_signals::install()) {
        std::fputs("KELU não consegue preparar o terminal.\n", stderr);
        if (tty) std::fclose(tty);
        return nullptr;
    }
    use_tioctl(TRUE);           // the size comes from the terminal, not from LINES/COLUMNS
    use_extended_names(FALSE);  // modified keys arrive as sequences that the key decoder reads
    if (!draws_screens(fd)) {
        std::fprintf(stderr, "KELU não pode usar este terminal (TERM=%s): ele não posiciona o cursor nem limpa a tela.\n",
                     term_name.c_str());
        terminal_signals::uninstall();
        if (tty) std::fclose(tty);
        return nullptr;
    }
    SCREEN* screen = newterm(nullptr, out, in);
    if (!screen) {
        terminal_signals::uninstall();
        if (tty) std::fclose(tty);
        return nullptr;
    }
    static bool hooked = false;
    if (!hooked) hooked = std::atexit(end_open_screen) == 0;
    auto device = std::make_unique<TerminalDevice>(screen, tty, fd, interactive, code_page, last);
    terminal_signals::set_crash_restore(fd, shell_modes, crash_restore_bytes());
    return device;
}

}  // namespace kelu
