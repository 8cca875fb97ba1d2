#include "console/sealing/ciphers/cipher_relay.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "base/os/fault_hook.h"
#include "base/os/locked_memory.h"
#include "base/secrets/wiping_allocator.h"
#include "console/model/error.h"
#include "console/sealing/ciphers/cipher_start.h"
#include "console/system/files/io.h"
#include "console/system/processes/child_process.h"
#include "console/system/processes/pipe.h"
#include "console/system/waiting/watch_set.h"

namespace kelu {

namespace {

// Four of D's chunks of plain text, at most, lie between the two commands.
constexpr std::size_t relay_size = 4 * 65536;

struct Buffer {
    std::array<char, relay_size> bytes;
    std::size_t start = 0, end = 0;  // the bytes not yet passed on
    ~Buffer() { wipe_memory(bytes.data(), bytes.size()); }
};

// One command: its process, its output's read end and, for C, its input's write end.
struct Stage {
    ChildProcess child;
    UniqueFd input, output;

    void start(const CommandLine& line, const Secret& password, int input_fd) {
        start_cipher(line, password, input_fd, child, output, input);
    }

    // True once the command has ended and all its output is read.
    bool done() {
        if (!child.ended()) child.try_reap();
        // With no process descriptor the end is seen only by looking again.
        if (!child.ended() && !output && child.end_fd() < 0) child.wait_for_end(std::nullopt);
        return child.ended() && !output;
    }
};

class Relay {
public:
    Relay(const CommandLine& d, const Secret& old_password, int file, const CommandLine& c,
          const Secret& new_password)
        : buffer_(make_locked<Buffer>()) {
        if (!watches_.open()) cipher_start_failed(errno);
        d_.start(d, old_password, file);
        c_.start(c, new_password, -1);
    }

    int watch_fd() const { return watches_.fd(); }

    // Does what can be done without waiting; true once both have ended and all is read.
    bool pump(const std::function<void(std::string_view)>& sealed) {
        for (bool moved = true; moved;) moved = take_plain() | give_plain() | take_sealed(sealed);
        // D's output ended and all of it went in: C's input ends.
        if (!d_.output && c_.input && buffer_->start == buffer_->end) {
            close(c_.input);
            all_passed_ = true;
        }
        const bool done = d_.done() & c_.done();
        watch();
        return done;
    }

    void stop() {
        d_.child.kill_now();
        c_.child.kill_now();
    }

    RelayEnd end(bool stopped) const {
        return {{d_.child.status(), true, stopped}, {c_.child.status(), all_passed_, stopped}, all_passed_};
    }

private:
    bool take_plain() {
        Buffer& b = *buffer_;
        if (!d_.output) return false;
        // Once C takes no more, D's output is read and dropped, so that D can end.
        if (b.start == b.end || !c_.input) b.start = b.end = 0;
        if (b.end == b.bytes.size() && b.start > 0) {
            std::memmove(b.bytes.data(), b.bytes.data() + b.start, b.end - b.start);
            b.end -= b.start;
            b.start = 0;
        }
        if (b.end == b.bytes.size()) return false;
        const ssize_t got = read_some(d_.output.get(), b.bytes.data() + b.end, b.bytes.size() - b.end);
        if (got > 0) {
            b.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EAGAIN) return false;
        close(d_.output);
        return true;
    }

    bool give_plain() {
        Buffer& b = *buffer_;
        if (!c_.input || b.start == b.end) return false;
        const ssize_t put = write_to_pipe(c_.input.get(), std::string_view(b.bytes.data() + b.start, b.end - b.start));
        if (put > 0) {
            b.start += static_cast<std::size_t>(put);
            return true;
        }
        if (put < 0 && errno == EAGAIN) return false;
        close(c_.input);  // C stopped reading: not all of it went in
        return true;
    }

    bool take_sealed(const std::function<void(std::string_view)>& sealed) {
        if (!c_.output) return false;
        char block[16384];
        const ssize_t got = read_some(c_.output.get(), block, sizeof block);
        if (got > 0) {
            sealed(std::string_view(block, static_cast<std::size_t>(got)));
            return true;
        }
        if (got < 0 && errno == EAGAIN) return false;
        close(c_.output);
        return true;
    }

    // What the next wait is for: room or bytes in the buffer decide which pipe counts.
    void watch() {
        const Buffer& b = *buffer_;
        const bool room = b.end < b.bytes.size() || b.start > 0;
        if (d_.output) watches_.watch(d_.output.get(), room ? std::uint32_t{WatchSet::readable} : 0u);
        if (c_.input) watches_.watch(c_.input.get(), b.start < b.end ? std::uint32_t{WatchSet::writable} : 0u);
        if (c_.output) watches_.watch(c_.output.get(), WatchSet::readable);
        for (const Stage* stage : {&d_, &c_})
            if (stage->child.end_fd() >= 0)
                watches_.watch(stage->child.end_fd(), stage->child.ended() ? 0u : std::uint32_t{WatchSet::readable});
    }

    // A descriptor leaves the set before it is closed: its number may come back.
    void close(UniqueFd& fd) {
        watches_.watch(fd.get(), 0);
        fd.reset();
    }

    LockedPtr<Buffer> buffer_;
    WatchSet watches_;
    Stage d_, c_;
    bool all_passed_ = false;
};

}  // namespace

RelayEnd relay_through(const CommandLine& d, const Secret& old_password, int file, const CommandLine& c,
                       const Secret& new_password, const std::function<void(std::string_view)>& sealed,
                       const RunWaits& waits) {
    Relay relay(d, old_password, file, c, new_password);
    while (!relay.pump(sealed)) {
        if (waits.ending()) {
            relay.stop();
            return relay.end(true);
        }
        waits.wait(relay.watch_fd());
    }
    return relay.end(false);
}

}  // namespace kelu
