// The cipher commands as this program runs them: filters, with the password on
// descriptor 3, their input on standard input and their output on standard output, in a
// process group of their own so that the terminal's Ctrl+C reaches only this program.
// Nothing of theirs reaches the screen, and nothing goes in their arguments or
// environment but C's code page and the key-cost settings C reads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/os/locked_memory.h"
#include "base/secrets/secret.h"
#include "base/text/code_page.h"
#include "console/run/command_search.h"
#include "console/system/files/unique_fd.h"
#include "console/system/processes/child_process.h"
#include "console/system/waiting/watch_set.h"

namespace kelu {

// How a command is stopped when the run is to end (a break or a hang-up).
enum class AtRunEnd {
    stop,    // at once: D, whose output only ever lies in memory
    finish,  // after the finish limit: C, whose seal may still land meanwhile
};

struct CipherCommand {
    const char* name;
    AtRunEnd at_run_end;
    bool takes_code_page;  // told the text's code page ("--code-page 860")
};
inline constexpr CipherCommand decipher_command{"D", AtRunEnd::stop, false};
inline constexpr CipherCommand encipher_command{"C", AtRunEnd::finish, true};

// What the run lends a command to wait with: the console's own wait, which keeps the keys
// typed meanwhile, and whether the run is to end.
struct RunWaits {
    std::function<void(int watch_fd)> wait;
    std::function<bool()> ending;
};

// The input: a descriptor handed over as it is (a document's file), or bytes written
// into a pipe as the command takes them, or the first length bytes of a file read with
// pread and written into a pipe a block at a time, so that the command never shares the
// file's offset and the file is never held whole.
struct FilterInput {
    int fd = -1;
    std::string_view bytes;
    int file = -1;
    std::uint64_t length = 0;
};

struct FilterEnd {
    int status = -1;           // the exit code, or 128 and the signal
    bool input_taken = false;  // every byte of the input went in before it ended
    bool stopped = false;      // the run's end stopped it
};

// One command started as a filter, its pipes and process while it runs; the process is
// killed if it is left. Several can run at once, each watched through its watch_fd.
class RunningFilter {
public:
    // A start that fails ends the run ("Out of memory" or "Illegal function call").
    RunningFilter(const CommandLine& line, const Secret& password, const FilterInput& input);
    ~RunningFilter();
    RunningFilter(const RunningFilter&) = delete;
    RunningFilter& operator=(const RunningFilter&) = delete;

    // Readable when the command has output, room for its input, or has ended.
    int watch_fd() const { return watches_.fd(); }
    // Does what can be done without waiting; true once the command has ended and all its
    // output is read.
    bool pump(const std::function<void(std::string_view)>& output);
    void stop();
    FilterEnd end(bool stopped) const;

private:
    void send_input();
    bool next_block();
    void close_input();
    void read_output(const std::function<void(std::string_view)>& output);

    std::string_view input_;
    std::size_t sent_ = 0;
    int file_;
    std::uint64_t length_;
    std::uint64_t offset_ = 0;
    LockedString block_;  // a document's plain bytes on their way
    bool input_taken_ = false;
    UniqueFd input_write_, output_read_;
    WatchSet watches_;
    ChildProcess child_;
};

// Where the command is: ends the run with "Illegal function call" when it is found nowhere.
// C is told the code page of the text it seals.
CommandLine cipher_command_line(const CipherCommand& command, const CommandSettings& settings,
                                CodePage code_page = CodePage::cp437);

// Runs the command until it ends, handing its output to the sink as it comes. A start
// that fails ends the run ("Out of memory" or "Illegal function call").
FilterEnd run_filter(const CipherCommand& command, const CommandLine& line, const Secret& password,
                     const FilterInput& input, const std::function<void(std::string_view)>& output,
                     const RunWaits& waits);

}  // namespace kelu
