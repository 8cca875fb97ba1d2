/*
 * Runs a program with one pipe for each output stream and gathers both until they close, then
 * reaps it. Reading the two together keeps the program from blocking on a full pipe while the
 * other is being drained.
 */
#include "support/processes/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelu::test {

ProgramRun run_program(const std::string& path, const std::vector<std::string>& arguments) {
    ProgramRun run;
    int out[2], err[2];
    if (pipe(out) != 0) return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    std::vector<std::string> texts{path};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // A new session has no controlling terminal, so the program cannot reach the test's
        // through /dev/tty.
        setsid();
        int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {nothing, out[0], out[1], err[0], err[1]}) close(fd);
        execv(path.c_str(), argv.data());
        // A program that cannot be executed shows up as status 127.
        _exit(127);
    }
    // While this process held a write end, the reads below would never see the end of the stream.
    close(out[1]);
    close(err[1]);
    pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts_read[2] = {&run.output, &run.error};
    for (int open_ends = 2; open_ends > 0 && poll(ends, 2, -1) > 0;) {
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            char block[4096];
            ssize_t got = read(ends[i].fd, block, sizeof block);
            if (got > 0) {
                texts_read[i]->append(block, static_cast<std::size_t>(got));
                continue;
            }
            close(ends[i].fd);
            // poll skips negative descriptors, so the other stream is still waited for alone.
            ends[i].fd = -1;
            --open_ends;
        }
    }
    int status = 0;
    // Death by a signal leaves the status at -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace kelu::test
