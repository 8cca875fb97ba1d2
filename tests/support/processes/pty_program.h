// The real program on the other side of a pseudo-terminal of 80 x 25 that the test
// opened: it types keys, reads the output and looks at the terminal's modes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

namespace kelu::test {

class PtyProgram {
public:
    // Starts the program with these arguments, this environment plus TERM (xterm unless told).
    explicit PtyProgram(const std::string& path, const std::vector<std::string>& arguments = {},
                        const std::string& term = "xterm");
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // The modes of the terminal as the program's side has them; the ones from before
    // the start are kept in modes_before.
    termios modes() const;
    const termios& modes_before() const { return modes_before_; }

    void type(const std::string& keys);
    // Reads the output until the text has come since the last look.
    bool wait_for(const std::string& text);
    // Reads until one of the texts has come since the last look; gives its index, or -1
    // when none came before the program ended or the patience ran out.
    int wait_for_any(const std::vector<std::string>& texts);
    // Waits for the end, reading the output meanwhile; gives the wait status.
    std::optional<int> wait_for_end();
    // Reads what comes for that long.
    void read_for(long milliseconds);
    // True until the program has ended.
    bool running() { return !ended(); }
    // Everything the program wrote so far.
    const std::string& output() const { return output_; }
    // Gives the terminal a new size; the program gets SIGWINCH.
    void resize(int rows, int columns);
    // The processor time the program has used, in clock ticks.
    long cpu_ticks() const;

private:
    bool read_some(long milliseconds);
    // True once the program has ended (its status is then kept).
    bool ended();

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    termios modes_before_{};
    std::string output_;
    std::size_t seen_ = 0;
};

// The fields of two sets of terminal modes that differ, named; empty when the same.
std::string modes_difference(const termios& before, const termios& after);

}  // namespace kelu::test
