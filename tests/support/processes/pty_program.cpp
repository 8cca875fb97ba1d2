/*
 * Runs a program on a pseudo-terminal of 25 rows and 80 columns, types into it and waits for what
 * it prints. Everything read from the master side gathers in output_, and seen_ marks how far the
 * waits have matched, so successive waits must name texts in the order they appear. Output is read
 * only inside the waiting methods, and ended() reaps the program and keeps its status.
 */
#include "support/processes/pty_program.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace kelu::test {

namespace {

using Clock = std::chrono::steady_clock;

// Far longer than any step needs; only a program that hangs reaches it.
constexpr auto patience = std::chrono::seconds(30);

// Never negative, since poll takes a negative timeout as waiting forever.
long milliseconds_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<long>(left) : 0;
}

}  // namespace

PtyProgram::PtyProgram(const std::string& path, const std::vector<std::string>& arguments, const std::string& term) {
    std::vector<std::string> texts{"kelu"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    // Taken before the fork, so the program cannot have changed the modes yet.
    tcgetattr(slave_, &modes_before_);
    pid_ = fork();
    if (pid_ == 0) {
        setsid();
        // Only a session leader without a terminal can take one, hence setsid first.
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(master_);
        close(slave_);
        setenv("TERM", term.c_str(), 1);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    // A stored status means the program was already reaped, and its id may belong to another
    // process by now.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

termios PtyProgram::modes() const {
    termios modes{};
    // The slave end stays open in this process, so the modes can be read even after the program
    // has ended.
    tcgetattr(slave_, &modes);
    return modes;
}

void PtyProgram::type(const std::string& keys) {
    for (std::size_t done = 0; done < keys.size();) {
        // A write may take only part of the keys; the loop sends the rest.
        ssize_t put = write(master_, keys.data() + done, keys.size() - done);
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

bool PtyProgram::wait_for(const std::string& text) {
    auto deadline = Clock::now() + patience;
    while (output_.find(text, seen_) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        // The end is checked only when a read brought nothing, so that waiting output is searched
        // first. Slices of at most 100 ms let an ended program be noticed well before the
        // deadline.
        if (!read_some(std::min(milliseconds_until(deadline), 100L)) && ended()) return false;
    }
    seen_ = output_.find(text, seen_) + text.size();
    return true;
}

int PtyProgram::wait_for_any(const std::vector<std::string>& texts) {
    auto deadline = Clock::now() + patience;
    for (;;) {
        std::size_t first = std::string::npos;
        int found = -1;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            std::size_t at = output_.find(texts[k], seen_);
            // The earliest text in the output wins, not the first in the list; at the same
            // position the lower index stays. With "ab no yes" and the texts "yes", "no", the
            // result is 1 and seen_ moves to 5.
            if (at < first) {
                first = at;
                found = static_cast<int>(k);
            }
        }
        if (found >= 0) {
            seen_ = first + texts[static_cast<std::size_t>(found)].size();
            return found;
        }
        if (Clock::now() >= deadline) return -1;
        if (!read_some(std::min(milliseconds_until(deadline), 100L)) && ended()) return -1;
    }
}

std::optional<int> PtyProgram::wait_for_end() {
    auto deadline = Clock::now() + patience;
    while (!ended()) {
        if (Clock::now() >= deadline) return std::nullopt;
        // Reading goes on during the wait, because a program blocked on a full terminal buffer
        // would never end.
        read_some(10);
    }
    // What it wrote last is still to be read.
    while (read_some(0)) {
    }
    // This is the raw status from waitpid, to be taken apart with WIFEXITED and its kin.
    return status_;
}

void PtyProgram::read_for(long milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) read_some(std::max(0L, milliseconds_until(deadline)));
}

void PtyProgram::resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // A changed size makes the kernel send SIGWINCH to the terminal's foreground process group.
    ioctl(master_, TIOCSWINSZ, &size);
}

// Call this before the program is reaped, while its /proc entry still exists. The sum is in clock
// ticks, not milliseconds.
long PtyProgram::cpu_ticks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields 14 and 15 (user and system time) follow the name in parentheses.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // The text after the name begins with the state, which is field 3.
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14) ticks += std::stol(field);
    return ticks;
}

bool PtyProgram::ended() {
    int status;
    // WNOHANG keeps this from blocking, and the stored status keeps a reaped program from being
    // waited for twice.
    if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_.has_value();
}

bool PtyProgram::read_some(long milliseconds) {
    pollfd fd{master_, POLLIN, 0};
    // False covers both a timeout and a failed read; callers tell them apart through ended() or
    // their deadline.
    if (poll(&fd, 1, static_cast<int>(milliseconds)) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

// Empty when the modes agree. A change of local flags and of c_cc[6] gives " local flags control
// character 6".
std::string modes_difference(const termios& before, const termios& after) {
    std::string differ;
    if (before.c_iflag != after.c_iflag) differ += " input flags";
    if (before.c_oflag != after.c_oflag) differ += " output flags";
    if (before.c_cflag != after.c_cflag) differ += " control flags";
    if (before.c_lflag != after.c_lflag) differ += " local flags";
    for (int i = 0; i < NCCS; ++i)
        if (before.c_cc[i] != after.c_cc[i]) differ += " control character " + std::to_string(i);
    if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) differ += " speed";
    return differ;
}

}  // namespace kelu::test
