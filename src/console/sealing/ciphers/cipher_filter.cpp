/*
 * Runs one cipher command as a child process and moves bytes both ways through non-blocking pipes.
 * run_filter calls pump until it reports the end, and waits on the watch set between calls. Each
 * pump sends what the input pipe takes, hands what the output pipe holds to the sink and looks
 * whether the process has ended. The input is a view with a count of bytes sent; for a file,
 * next_block points that view at a fresh block once the last one has gone out.
 */
#include "console/sealing/ciphers/cipher_filter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/os/fault_hook.h"
#include "base/secrets/wiping_allocator.h"
#include "console/model/error.h"
#include "console/sealing/ciphers/cipher_start.h"
#include "console/system/files/file_at.h"
#include "console/system/files/io.h"
#include "console/system/processes/child_process.h"
#include "console/system/processes/pipe.h"
#include "console/system/waiting/readiness.h"
#include "console/system/waiting/watch_set.h"

namespace kelu {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t read_block_size = 65536;

}  // namespace

RunningFilter::RunningFilter(const CommandLine& line, const Secret& password, const FilterInput& input)
    : input_(input.bytes), file_(input.file), length_(input.length) {
    // Sized once, here: input_ later views this block, so it must not be resized while bytes are
    // unsent.
    if (file_ >= 0) block_.resize(read_block_size);
    start_cipher(line, password, input.fd, child_, output_read_, input_write_);
    if (!watches_.open()) cipher_start_failed(errno);
    watches_.watch(output_read_.get(), WatchSet::readable);
    if (child_.end_fd() >= 0) watches_.watch(child_.end_fd(), WatchSet::readable);
    if (input_write_) watches_.watch(input_write_.get(), WatchSet::writable);
    // Empty input closes the pipe here already; with a descriptor handed over there is no pipe,
    // and input_taken_ stays false.
    send_input();
}

RunningFilter::~RunningFilter() = default;

bool RunningFilter::pump(const std::function<void(std::string_view)>& output) {
    send_input();
    read_output(output);
    // Once the end is noted its descriptor leaves the set, as it would stay readable and wake each
    // later wait.
    if (!child_.ended() && child_.try_reap() && child_.end_fd() >= 0) watches_.watch(child_.end_fd(), 0);
    // With no process descriptor the end is seen only by looking again.
    if (!child_.ended() && !output_read_ && child_.end_fd() < 0) child_.wait_for_end(std::nullopt);
    // Both are needed: a process can end with output still in the pipe, or close its output and
    // run on.
    return child_.ended() && !output_read_;
}

void RunningFilter::stop() { child_.kill_now(); }

FilterEnd RunningFilter::end(bool stopped) const { return {child_.status(), input_taken_, stopped}; }

void RunningFilter::send_input() {
    while (input_write_) {
        if (sent_ == input_.size() && !next_block()) return;
        ssize_t put = write_to_pipe(input_write_.get(), input_.substr(sent_));
        if (put > 0) {
            sent_ += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EAGAIN) {
            return;
        } else {
            close_input();  // the command stopped reading: not all of it went in
            return;
        }
    }
}

// The next bytes to send; false once there are none, the input closed (and taken unless
// the file could not be read to its length).
bool RunningFilter::next_block() {
    if (file_ < 0 || offset_ == length_) {
        close_input();
        input_taken_ = true;
        return false;
    }
    // With full reads, a length of 150000 goes as 65536, 65536 and 18928 bytes.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), length_ - offset_));
    ssize_t got = read_at(file_, block_.data(), want, offset_);
    // Zero means the file ended before length_; input_taken_ stays false, which tells the caller.
    if (got <= 0) {
        close_input();
        return false;
    }
    input_ = std::string_view(block_.data(), static_cast<std::size_t>(got));
    sent_ = 0;
    offset_ += static_cast<std::uint64_t>(got);
    return true;
}

void RunningFilter::close_input() {
    // Out of the set while the descriptor is still open; the reset then gives the command its end
    // of input.
    watches_.watch(input_write_.get(), 0);
    input_write_.reset();
}

void RunningFilter::read_output(const std::function<void(std::string_view)>& output) {
    char block[16384];
    while (output_read_) {
        ssize_t got = read_some(output_read_.get(), block, sizeof block);
        if (got > 0) {
            output(std::string_view(block, static_cast<std::size_t>(got)));
            continue;
        }
        if (got < 0 && errno == EAGAIN) break;
        watches_.watch(output_read_.get(), 0);
        output_read_.reset();
    }
    // The block may have held deciphered text.
    wipe_memory(block, sizeof block);
}

CommandLine cipher_command_line(const CipherCommand& command, const CommandSettings& settings, CodePage code_page) {
    std::vector<Text> arguments;
    // For C and code page 860 this gives --code-page 860 --password-fd 3; the 3 must match the
    // descriptor start_cipher sets.
    if (command.takes_code_page) arguments = {"--code-page", std::to_string(number_of(code_page))};
    arguments.insert(arguments.end(), {"--password-fd", "3"});
    std::optional<CommandLine> line = program_command(command.name, arguments, settings);
    if (!line) fail(ErrorCode::illegal_function_call);
    return *line;
}

FilterEnd run_filter(const CipherCommand& command, const CommandLine& line, const Secret& password,
                     const FilterInput& input, const std::function<void(std::string_view)>& output,
                     const RunWaits& waits) {
    RunningFilter filter(line, password, input);
    std::optional<Clock::time_point> stop_at;
    while (!filter.pump(output)) {
        if (!waits.ending()) {
            waits.wait(filter.watch_fd());
            continue;
        }
        // The run is to end: the device has nothing more to give, so the wait is the
        // command's own, for as long as it may still go on.
        if (command.at_run_end == AtRunEnd::stop) {
            filter.stop();
            return filter.end(true);
        }
        // Set once, so later rounds do not extend the limit.
        if (!stop_at) stop_at = Clock::now() + finish_limit;
        // Rounded up: 0.4 ms left waits 1 ms, where rounding down would stop the command early.
        Millis left = std::chrono::ceil<Millis>(*stop_at - Clock::now());
        if (left <= Millis(0)) {
            filter.stop();
            return filter.end(true);
        }
        wait_readable(filter.watch_fd(), left);
    }
    return filter.end(false);
}

}  // namespace kelu
