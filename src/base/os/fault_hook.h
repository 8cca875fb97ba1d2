// A test aid for crashes at every step. With KELU_FAULT_KILL_AT=N set, the Nth file
// operation (an open, a write of a buffer, a close, a rename, a delete, a folder or file sync,
// a command start, a printed line) kills the process with SIGKILL before it is done. With
// KELU_FAULT_COUNTER naming a file, every process that has the setting (the program
// and the cipher commands it starts) counts in that file, one byte an operation, the
// byte naming its kind; N = 0 only counts. A list "N,M" kills at each of them: a
// process that sees a cipher command killed at N can itself be killed at M on its
// way out. Unset, an operation costs one test.
// Only builds configured with KELU_FAULT_HOOKS (the test build) have it.
#pragma once

namespace kelu {

enum class FaultPoint : char {
    open = 'o',
    write = 'w',
    close = 'c',
    rename = 'r',
    remove = 'd',
    sync_folder = 'f',
    sync_file = 'y',
    command = 's',
    print = 'p',
};

#ifdef KELU_FAULT_HOOKS
void fault_point(FaultPoint point);

// Reads the setting again, for a process forked after its first operation.
void read_fault_setting();
#else
// Builds with the default options (what is installed and packaged) carry no hook.
inline void fault_point(FaultPoint) {}
inline void read_fault_setting() {}
#endif

}  // namespace kelu
