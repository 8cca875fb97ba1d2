/*
 * Runs a built cipher command as a child process, feeds it through pipes and collects its output
 * and exit status. Both sealing helpers go through run_cipher with C and turn a non-zero status
 * into empty bytes. The password is sent and closed first, then a thread feeds the input while the
 * caller drains the output, and the child is reaped last.
 */
#include "support/ciphers/real_cipher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/files/file_bytes.h"

namespace kelu::test {

namespace {

void write_everything(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

FilterRun run_cipher(const char* command, const std::string& password, const std::string& input,
                     const char* code_page) {
    int password_pipe[2], input_pipe[2], output_pipe[2];
    // Close-on-exec drops the child's spare pipe ends: if it kept the write end of its own input,
    // it would never see that input end.
    if (pipe2(password_pipe, O_CLOEXEC) != 0 || pipe2(input_pipe, O_CLOEXEC) != 0 || pipe2(output_pipe, O_CLOEXEC) != 0)
        return {};
    const std::string path = std::string(KELU_BUILD_LIBEXEC_DIR) + "/" + command;
    pid_t pid = fork();
    if (pid == 0) {
        // Moved above 3 first: a pipe end that is already 3 would keep its close-on-exec.
        int input = fcntl(input_pipe[0], F_DUPFD, 10), output = fcntl(output_pipe[1], F_DUPFD, 10),
            password = fcntl(password_pipe[0], F_DUPFD, 10);
        dup2(input, 0);
        dup2(output, 1);
        dup2(password, 3);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        if (code_page) execl(path.c_str(), command, "--code-page", code_page, "--password-fd", "3", static_cast<char*>(nullptr));
        else execl(path.c_str(), command, "--password-fd", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(password_pipe[0]);
    close(input_pipe[0]);
    // While the parent held this write end, the read loop below would never reach the end of the
    // output.
    close(output_pipe[1]);
    write_everything(password_pipe[1], password);
    close(password_pipe[1]);
    // Writing all the input before reading could deadlock once both pipes are full, with each side
    // waiting for the other to read.
    std::thread feeder([&] {
        write_everything(input_pipe[1], input);
        close(input_pipe[1]);
    });
    FilterRun run;
    char block[65536];
    for (ssize_t got; (got = read(output_pipe[0], block, sizeof block)) > 0;)
        run.output.append(block, static_cast<std::size_t>(got));
    close(output_pipe[0]);
    feeder.join();
    int status = 0;
    // A child killed by a signal leaves the status at -1; a command that could not be started
    // gives 127.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::string sealed_by_c(const std::string& plain, const std::string& password) {
    FilterRun run = run_cipher("C", password, plain);
    return run.status == 0 ? run.output : std::string();
}

void write_sealed(const std::string& path, const std::string& plain, const std::string& password,
                  const char* code_page) {
    FilterRun run = run_cipher("C", password, plain, code_page);
    write_bytes(path, run.status == 0 ? run.output : std::string());
}

}  // namespace kelu::test
