/*
 * Makes the pipes for a cipher command, fills the password pipe, then starts the program with its
 * ends on descriptors 0, 1 and 3; cipher_start_failed turns an error number into the run's ending.
 */
#include "console/sealing/ciphers/cipher_start.h"

#include <cerrno>

#include "base/os/fault_hook.h"
#include "console/model/error.h"
#include "console/system/files/io.h"
#include "console/system/processes/pipe.h"

namespace kelu {

void cipher_start_failed(int error) {
    fail(error == ENOMEM || error == EAGAIN ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call);
}

void start_cipher(const CommandLine& line, const Secret& password, int input_fd, ChildProcess& child,
                  UniqueFd& output, UniqueFd& input) {
    // These close on return, so the output read here can end once the command's own copies are
    // gone.
    UniqueFd password_read, password_write, output_write, input_read;
    if (!make_pipe(password_read, password_write) || !make_pipe(output, output_write)) cipher_start_failed(errno);
    // The password is short: the pipe takes it whole before the command reads it.
    if (!write_all(password_write.get(), password.view())) cipher_start_failed(errno);
    // Closed so that the command finds the end of the password after its last byte.
    password_write.reset();
    if (input_fd < 0) {
        if (!make_pipe(input_read, input)) cipher_start_failed(errno);
        input_fd = input_read.get();
    }
    if (!set_nonblocking(output.get()) || (input && !set_nonblocking(input.get()))) cipher_start_failed(errno);
    fault_point(FaultPoint::command);
    ProgramStart program{line.path, line.argv, line.environment, -1,
                         {{0, input_fd}, {1, output_write.get()}, {3, password_read.get()}}, true, true};
    if (int error = start_program(program, child, nullptr); error != 0) cipher_start_failed(error);
}

}  // namespace kelu
