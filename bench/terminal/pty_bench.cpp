// Runs a full-screen program on an 80 x 25 pseudo-terminal, with libvterm as its terminal,
// and measures what it does there.
//
//   pty_bench startup RUNS TEXT -- COMMAND...
//       Launch to the first complete screen: RUNS launches (after one untimed), each timed
//       from fork to the last change of the screen (cells, colours or cursor) before the
//       program has been quiet for a second; TEXT must then be on the screen. Prints each
//       time in milliseconds, one a line.
//   pty_bench steps DUMP_DIR [--step NAME KEYS WAIT_TEXT]... -- COMMAND...
//       Starts the program, then for each step types KEYS (C escapes: \r \e \xNN) and reads
//       until WAIT_TEXT is on the screen (empty: at once) and the program has been quiet
//       for QUIET_MS (environment, default 300). Prints "NAME BYTES", the bytes the program
//       wrote to the terminal during the step, and leaves the screen in DUMP_DIR/NAME.cells
//       and the screens between, one for each burst of output (ended by a pause of 5 ms)
//       that changed it, in NAME-001.cells, ...
//       The first step is the start itself, typed keys and all.
//
// A cells file: "cursor ROW COL VISIBLE", then one line per cell, row by row: the code
// point in hex, then the foreground and the background ("d" default, or a palette index),
// then bold, blink and reverse as 0 or 1.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int rows = 25, cols = 80;

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p != '\\' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'e': out += '\x1b'; break;
        case 'x': out += static_cast<char>(std::strtol(std::string(p + 1, 2).c_str(), nullptr, 16)); p += 2; break;
        default: out += *p;
        }
    }
    return out;
}

std::string color_text(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return "d";
    if (VTERM_COLOR_IS_INDEXED(&color)) return std::to_string(color.indexed.idx);
    char rgb[16];
    std::snprintf(rgb, sizeof rgb, "#%02x%02x%02x", color.rgb.red, color.rgb.green, color.rgb.blue);
    return rgb;
}

// The program on its pseudo-terminal, and the terminal it draws on.
class Session {
public:
    explicit Session(char** command) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = cols;
        started_ = now_ms();
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ < 0) std::perror("forkpty"), std::exit(1);
        if (child_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            execvp(command[0], command);
            std::perror(command[0]);
            _exit(127);
        }
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        vterm_output_set_callback(vt_, &Session::answer, this);
        screen_ = vterm_obtain_screen(vt_);
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = &Session::property;
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        vterm_screen_reset(screen_, 1);
    }

    ~Session() {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        close(master_);
        vterm_free(vt_);
    }

    double started() const { return started_; }
    long bytes() const { return bytes_; }

    void type(const std::string& keys) {
        if (!keys.empty() && write(master_, keys.data(), keys.size()) < 0) std::perror("write");
    }

    // Reads what the program writes for up to timeout_ms; false once it has gone.
    bool read_for(int timeout_ms) {
        pollfd pfd{master_, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0) return true;
        char block[65536];
        ssize_t got = read(master_, block, sizeof block);
        if (got <= 0) return false;
        bytes_ += got;
        vterm_input_write(vt_, block, static_cast<size_t>(got));
        vterm_screen_flush_damage(screen_);
        return true;
    }

    // Reads one burst of output, until a pause of 5 ms, and keeps the screen it leaves as a
    // frame when that differs from the last; false once the program has gone.
    bool read_burst(int timeout_ms) {
        long before = bytes_;
        if (!read_for(timeout_ms)) return false;
        if (bytes_ == before) return true;
        for (long last = before; bytes_ != last;) {
            last = bytes_;
            if (!read_for(5)) return false;
        }
        if (std::string now = cells(); now != last_frame_) {
            frames_.push_back(now);
            last_frame_ = now;
        }
        return true;
    }

    // The screens that one read after another left, since the last call.
    std::vector<std::string> take_frames() { return std::exchange(frames_, {}); }

    // Reads until nothing has come for quiet_ms.
    void settle(int quiet_ms) {
        for (;;) {
            long before = bytes_;
            if (!read_burst(quiet_ms) || bytes_ == before) return;
        }
    }

    std::string text() const {
        std::string all;
        for (int row = 0; row < rows; ++row) {
            char line[cols * 4 + 1];
            VTermRect rect{row, row + 1, 0, cols};
            size_t n = vterm_screen_get_text(screen_, line, sizeof line - 1, rect);
            all.append(line, n);
            all += '\n';
        }
        return all;
    }

    std::string cells() const {
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
        std::string out = "cursor " + std::to_string(cursor.row + 1) + " " + std::to_string(cursor.col + 1) +
                          " " + std::to_string(cursor_visible_) + "\n";
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, {row, col}, &cell);
                char line[96];
                std::snprintf(line, sizeof line, "%x %s %s %d %d %d\n", cell.chars[0] ? cell.chars[0] : ' ',
                              color_text(cell.fg, true).c_str(), color_text(cell.bg, false).c_str(),
                              cell.attrs.bold, cell.attrs.blink, cell.attrs.reverse);
                out += line;
            }
        return out;
    }

private:
    static void answer(const char* bytes, size_t length, void* user) {
        auto* self = static_cast<Session*>(user);
        if (write(self->master_, bytes, length) < 0) std::perror("write");
    }

    static int property(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Session*>(user)->cursor_visible_ = value->boolean;
        return 1;
    }

    pid_t child_ = -1;
    int master_ = -1;
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    double started_ = 0;
    long bytes_ = 0;
    int cursor_visible_ = 1;
    std::vector<std::string> frames_;
    std::string last_frame_;
};

// The time from fork to the last change of the screen before a quiet second, after one
// launch that is not timed (it fills the caches).
int startup(int runs, const std::string& wait_text, char** command) {
    for (int run = -1; run < runs; ++run) {
        Session session(command);
        std::string screen = session.cells();
        double changed = session.started();
        for (;;) {
            long before = session.bytes();
            if (!session.read_for(1000) || session.bytes() == before) break;
            std::string now = session.cells();
            if (now != screen) {
                screen = now;
                changed = now_ms();
            }
        }
        if (session.text().find(wait_text) == std::string::npos) {
            std::fprintf(stderr, "\"%s\" is not on the screen:\n%s", wait_text.c_str(), session.text().c_str());
            return 1;
        }
        if (run < 0) continue;
        std::printf("%.2f\n", changed - session.started());
        std::fflush(stdout);
    }
    return 0;
}

bool write_file(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return std::perror(path.c_str()), false;
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fclose(out) == 0;
}

struct Step {
    std::string name, keys, wait_text;
};

int steps(const std::string& dump_dir, const std::vector<Step>& steps, char** command) {
    const char* quiet_setting = std::getenv("QUIET_MS");
    int quiet = quiet_setting ? std::atoi(quiet_setting) : 300;
    Session session(command);
    for (const Step& step : steps) {
        long before = session.bytes();
        session.type(step.keys);
        for (double give_up = now_ms() + 20000; session.text().find(step.wait_text) == std::string::npos;) {
            if (now_ms() > give_up || !session.read_burst(100)) {
                std::fprintf(stderr, "step %s: \"%s\" did not come; the screen:\n%s", step.name.c_str(),
                             step.wait_text.c_str(), session.text().c_str());
                return 1;
            }
        }
        session.settle(quiet);
        std::printf("%s %ld\n", step.name.c_str(), session.bytes() - before);
        std::fflush(stdout);
        std::vector<std::string> frames = session.take_frames();
        if (!write_file(dump_dir + "/" + step.name + ".cells", session.cells())) return 1;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "-%03zu", i + 1);
            if (!write_file(dump_dir + "/" + step.name + number + ".cells", frames[i])) return 1;
        }
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: pty_bench startup RUNS TEXT -- COMMAND...\n"
                         "       pty_bench steps DUMP_DIR [--step NAME KEYS WAIT_TEXT]... -- COMMAND...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    if (argc < 4) return usage();
    int dashes = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            dashes = i;
            break;
        }
    if (dashes == 0 || dashes + 1 >= argc) return usage();
    char** command = argv + dashes + 1;
    std::string mode = argv[1];
    if (mode == "startup" && dashes == 4) return startup(std::atoi(argv[2]), argv[3], command);
    if (mode == "steps") {
        std::vector<Step> list;
        for (int i = 3; i + 3 < dashes + 1 && std::strcmp(argv[i], "--step") == 0; i += 4)
            list.push_back({argv[i + 1], unescape(argv[i + 2]), argv[i + 3]});
        if (3 + 4 * static_cast<int>(list.size()) != dashes) return usage();
        return steps(argv[2], list, command);
    }
    return usage();
}
