/*
 * Starts a command of the build with chosen descriptors, environment and folder, and collects its
 * exit status, output and peak memory. The text lists are built first, then the pipes are made and
 * the process forked. The child puts its pipe ends in place and becomes the command, while the
 * parent moves the bytes of every pipe in one poll loop. Only then does it wait for the child,
 * because a command with a full output pipe could not end.
 */
#include "support/ciphers/cipher_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace kelu::test {

namespace {

// One end of a pipe to the process, with what is still to be written to it or what was read.
struct Channel {
    int fd = -1;
    bool writes = false;
    std::string bytes = {};
    std::size_t done = 0;
};

std::vector<std::string> environment_for(const CipherRun& run) {
    std::vector<std::string> environment;
    // With settings given, even an empty map, the inherited KELU_KDF_ variables are dropped, so
    // the command sees only the costs named there.
    for (char** e = environ; *e != nullptr; ++e)
        if (!run.settings || std::strncmp(*e, "KELU_KDF_", 9) != 0) environment.emplace_back(*e);
    if (run.settings)
        for (auto& [name, value] : *run.settings) environment.push_back(name + "=" + value);
    return environment;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the list and
// stay unchanged. The null at the end is what execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Writes and reads every channel until each is done, without blocking on any one.
void exchange(std::vector<Channel>& channels) {
    for (Channel& c : channels) fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    for (;;) {
        std::vector<pollfd> waits;
        for (Channel& c : channels)
            if (c.fd >= 0) waits.push_back({c.fd, static_cast<short>(c.writes ? POLLOUT : POLLIN), 0});
        if (waits.empty()) return;
        if (poll(waits.data(), waits.size(), -1) < 0) return;
        for (Channel& c : channels) {
            if (c.fd < 0) continue;
            if (c.writes) {
                // Empty input counts as done at once, and closing the pipe is what gives the
                // command its end of file. EAGAIN only means the pipe is full for now; another
                // error, such as a reader that has gone, drops the rest.
                ssize_t put = c.done < c.bytes.size() ? write(c.fd, c.bytes.data() + c.done, c.bytes.size() - c.done) : 0;
                if (put > 0) c.done += static_cast<std::size_t>(put);
                if (c.done == c.bytes.size() || (put < 0 && errno != EAGAIN)) {
                    close(c.fd);
                    c.fd = -1;
                }
            } else {
                char block[65536];
                ssize_t got = read(c.fd, block, sizeof block);
                if (got > 0) c.bytes.append(block, static_cast<std::size_t>(got));
                if (got == 0 || (got < 0 && errno != EAGAIN)) {
                    close(c.fd);
                    c.fd = -1;
                }
            }
        }
    }
}

}  // namespace

CipherResult run_cipher(const CipherRun& run) {
    std::vector<std::string> environment = environment_for(run);
    std::vector<char*> envp = pointers(environment);
    const std::string program = std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + run.command;
    std::vector<std::string> argument_texts{program};
    argument_texts.insert(argument_texts.end(), run.arguments.begin(), run.arguments.end());
    std::vector<char*> argv = pointers(argument_texts);

    int in[2], fd3[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(fd3) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    // A write to a process that has stopped reading fails rather than ends the test.
    signal(SIGPIPE, SIG_IGN);
    pid_t child = fork();
    if (child == 0) {
        // No controlling terminal: the command cannot ask on one.
        setsid();
        if (run.input) dup2(in[0], 0);
        else close(0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (run.descriptor_3) {
            // Comes after the copies to 0, 1 and 2, since 3 may itself be the number of a pipe end
            // they needed. The closing that follows also removes the child's copies of the write
            // ends, without which it would never see its input end.
            dup2(fd3[0], 3);
            close_range(4, ~0u, 0);
        } else {
            close_range(3, ~0u, 0);
        }
        if (chdir(run.folder.c_str()) != 0) _exit(127);
        if (run.before_start) run.before_start();
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While the parent held the write ends of the output pipes, its reads would never reach end of
    // file.
    for (int fd : {in[0], fd3[0], out[1], err[1]}) close(fd);
    std::vector<Channel> channels{{out[0]}, {err[0]}};
    if (run.input) channels.push_back({in[1], true, *run.input});
    else close(in[1]);
    if (run.descriptor_3) channels.push_back({fd3[1], true, *run.descriptor_3});
    else close(fd3[1]);
    exchange(channels);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // The first two channels are output and error, in the order they were listed above.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, channels[0].bytes, channels[1].bytes, usage.ru_maxrss};
}

CipherResult filter(const std::string& command, const std::string& input, const std::string& password) {
    return run_cipher({.command = command, .arguments = {"--password-fd", "3"}, .input = input,
                       .descriptor_3 = password});
}

}  // namespace kelu::test
