#include "console/run/pty_process.h"

#include <cerrno>

#include "base/os/fault_hook.h"
#include "console/model/error.h"
#include "console/system/files/io.h"
#include "console/system/processes/pipe.h"
#include "console/system/terminal/pseudo_terminal.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

namespace {

// How much output one pump takes, so that a command that floods the terminal still
// lets the screen and the keys through.
constexpr std::size_t output_per_pump = 64 * 1024;

[[noreturn]] void start_failed(int error) {
    fail(error == ENOMEM || error == EAGAIN ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);
}

bool starts_with(const std::string& entry, std::string_view name) { return entry.compare(0, name.size(), name) == 0; }

// The environment for the command, with a terminal type the emulator understands and,
// where they were set, the terminal's size.
std::vector<std::string> command_environment(const std::vector<std::string>& given) {
    std::vector<std::string> env;
    for (const std::string& entry : given) {
        if (starts_with(entry, "TERM=")) continue;
        if (starts_with(entry, "COLUMNS=")) env.push_back("COLUMNS=" + std::to_string(PtyProcess::columns));
        else if (starts_with(entry, "LINES=")) env.push_back("LINES=" + std::to_string(PtyProcess::rows));
        else env.push_back(entry);
    }
    env.emplace_back("TERM=xterm-256color");
    return env;
}

}  // namespace

PtyProcess::PtyProcess(const std::string& path, const std::vector<std::string>& argv, const std::string* input,
                       const std::vector<std::string>& environment)
    : input_(input) {
    PseudoTerminal terminal = open_pseudo_terminal(rows, columns);
    if (!terminal) start_failed(terminal.error);
    master_ = std::move(terminal.master);
    UniqueFd slave = std::move(terminal.slave);

    fault_point(FaultPoint::command);
    ProgramStart start{path, argv, command_environment(environment), slave.get(), {}, false};
    if (int error = start_program(start, child_, input ? &input_pipe_ : nullptr); error != 0) start_failed(error);
    slave.reset();

    if (!watches_.open()) start_failed(errno);
    watches_.watch(master_.get(), WatchSet::readable);
    if (child_.end_fd() >= 0) watches_.watch(child_.end_fd(), WatchSet::readable);
    if (input_pipe_) watches_.watch(input_pipe_.get(), WatchSet::writable);
}

PtyProcess::~PtyProcess() = default;

bool PtyProcess::pump(std::string& output) {
    send_input();
    send_keys();
    child_.try_reap();
    bool drained = read_output(output);
    // With neither the terminal nor a process descriptor left to wake on, wait for the end.
    if (!child_.ended() && !master_open_ && child_.end_fd() < 0) child_.wait_for_end(std::nullopt);
    watch_master();
    if (child_.ended() && child_.end_fd() >= 0) watches_.watch(child_.end_fd(), 0);
    return child_.ended() && drained;
}

// A command that ends without reading all of it closes the pipe: the write then fails
// with EPIPE, and does not end this program.
void PtyProcess::send_input() {
    if (!input_pipe_) return;
    bool done = false;
    while (input_sent_ < input_->size()) {
        ssize_t n = write_to_pipe(input_pipe_.get(), std::string_view(*input_).substr(input_sent_));
        if (n > 0) {
            input_sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN) done = true;
        break;
    }
    if (input_sent_ == input_->size()) done = true;
    if (done) {
        watches_.watch(input_pipe_.get(), 0);
        input_pipe_.reset();
    }
}

void PtyProcess::send(std::string_view bytes) {
    if (master_open_) keys_pending_.append(bytes);
    send_keys();
    watch_master();
}

void PtyProcess::send_keys() {
    while (!keys_pending_.empty() && master_open_) {
        ssize_t n = write_some(master_.get(), keys_pending_);
        if (n > 0) keys_pending_.erase(0, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EAGAIN) return;
        else stop_reading();
    }
}

void PtyProcess::watch_master() {
    if (!master_open_) return;
    watches_.watch(master_.get(), WatchSet::readable | (keys_pending_.empty() ? 0u : WatchSet::writable));
}

// EIO on the master: nobody holds the terminal any more, so nothing more will come.
void PtyProcess::stop_reading() {
    master_open_ = false;
    keys_pending_.clear();
    watches_.watch(master_.get(), 0);
}

bool PtyProcess::read_output(std::string& output) {
    char buffer[4096];
    std::size_t taken = 0;
    while (master_open_) {
        if (taken >= output_per_pump) return false;
        ssize_t n = read_some(master_.get(), buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
            taken += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            return true;
        } else {
            stop_reading();
        }
    }
    return true;
}

void PtyProcess::wait(std::optional<Millis> limit) const {
    pollfd fd{watches_.fd(), POLLIN, 0};
    wait_ready(std::span(&fd, 1), limit);
}

void PtyProcess::hang_up() {
    child_.hang_up();
}

void PtyProcess::stop() { child_.kill_now(); }

}  // namespace kelu
