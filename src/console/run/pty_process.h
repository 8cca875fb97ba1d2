// A command started on a pseudo-terminal of 80 x 25 in a session of its own. Its
// output and the keys typed for it pass through the terminal's master side; bytes
// given for its standard input go through a pipe that is closed once they are sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/system/files/unique_fd.h"
#include "console/system/processes/child_process.h"
#include "console/system/waiting/watch_set.h"

namespace kelu {

class PtyProcess {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    // Starts the program at path with argv (argv[0] included) and the environment
    // ("NAME=value"), on a new terminal. Its standard input is that terminal, or a pipe
    // that gets the bytes of input (which must outlive the process object). A start
    // that fails ends the run: "Out of memory" for lack of memory, "Illegal function
    // call" for any other reason.
    PtyProcess(const std::string& path, const std::vector<std::string>& argv, const std::string* input,
               const std::vector<std::string>& environment);
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Readable when there is output, room for bytes still to send, or the command ended.
    int watch_fd() const { return watches_.fd(); }
    // Does what can be done without waiting: sends pending bytes, notes the end,
    // appends output read (a bounded amount at a time). True once the command has
    // ended and all its output has been read.
    bool pump(std::string& output);
    // Bytes for the command's terminal (typed keys), sent as the terminal takes them.
    void send(std::string_view bytes);
    // Waits for watch_fd to become readable (or a signal, or the time), without the device.
    void wait(std::optional<Millis> limit) const;
    // The terminal went away: the command's process group gets SIGHUP.
    void hang_up();
    // Kills the command and its group.
    void stop();
    // The exit code, or 128 and the number of the signal that ended it.
    int status() const { return child_.status(); }

private:
    void send_input();
    void send_keys();
    bool read_output(std::string& output);
    void watch_master();
    void stop_reading();

    UniqueFd master_;
    UniqueFd input_pipe_;
    WatchSet watches_;
    // Killed and reaped if it is abandoned on the way out.
    ChildProcess child_;
    bool master_open_ = true;
    std::string keys_pending_;
    const std::string* input_;
    std::size_t input_sent_ = 0;
};

}  // namespace kelu
