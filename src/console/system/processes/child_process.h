// A started program: waited for through its process descriptor, with a time limit,
// and killed and reaped if it is abandoned.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/system/files/unique_fd.h"
#include "console/system/waiting/readiness.h"

namespace kelu {

// How long a started program may go on once the run is to end, before it is killed.
inline constexpr Millis finish_limit{5000};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    explicit operator bool() const { return pid_ > 0; }
    bool ended() const { return reaped_; }
    // Readable once the program has ended; -1 where the system has no process descriptors.
    int end_fd() const { return pidfd_.get(); }

    // Takes the status if the program has ended, without waiting.
    bool try_reap();
    enum class End { ended, time_up, run_ending };
    // Waits for the end, at most the limit (none: no limit), or until the run is to end.
    End wait_for_end(std::optional<Millis> limit, const std::function<bool()>& also_ending = {});
    // Sends the signal to the program and, when it leads a session, to its group.
    void signal(int sig);
    // The terminal went away: SIGHUP to the program (and its group), and SIGCONT so that
    // a stopped one sees it.
    void hang_up();
    // Lets the program run on alone, no longer waited for.
    void release();
    // Kills the program (and its group) and reaps it.
    void kill_now();
    // The exit code, or 128 and the number of the signal that ended it.
    int status() const { return status_; }

private:
    friend int start_program(const struct ProgramStart& start, ChildProcess& child, UniqueFd* input);
    void reap(bool block);

    pid_t pid_ = -1;
    UniqueFd pidfd_;
    bool own_group_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

// How to start a program: by path, with argv (argv[0] included) and this environment.
struct ProgramStart {
    std::string path;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    // A terminal: the program gets a session of its own with it as controlling terminal,
    // and it as standard output and error (and input, without an input pipe). Without
    // one, standard output and error go to /dev/null and input is this program's.
    int terminal = -1;
    // Descriptors the program gets under numbers of its choosing: {its number, this
    // program's descriptor}; they take the place of the ones above.
    std::vector<std::pair<int, int>> descriptors;
    // A process group of its own, so that the terminal's Ctrl+C and hang-up reach this
    // program alone, which then stops the group as it sees fit.
    bool own_group = false;
    // Killed with this program, however it ends (kill -9 included). Start such a program
    // from the main thread only: the kernel ties the death signal to the thread that forked.
    bool dies_with_this_program = false;
};

// Starts the program; with input, its standard input is a pipe whose write end (not
// blocking) is given there. 0, or the error number of what failed (the exec included).
int start_program(const ProgramStart& start, ChildProcess& child, UniqueFd* input);

}  // namespace kelu
