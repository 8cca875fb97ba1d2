/*
 * Builds a seccomp filter from a list of calls and installs it on the calling process; two
 * ready-made lists imitate missing kernel features. The rules are tried in order and the first
 * match decides.
 */
#include "support/processes/failing_calls.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>

namespace kelu::test {

bool make_calls_fail(const std::vector<FailingCall>& calls) {
#if defined(__x86_64__)
    // A matching architecture jumps over the allow; under another one the call numbers would mean
    // other calls.
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    for (const FailingCall& call : calls) {
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
        // Another call number skips the four instructions left in this block. Each block loads the
        // number afresh, because the argument overwrites the accumulator.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.nr), 0, 4));
        program.push_back(
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * call.argument)));
        program.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, call.mask));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, call.value, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(call.error)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without no_new_privs the kernel refuses a filter from an unprivileged process.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
    (void)calls;
    return false;
#endif
}

FailingCall no_unnamed_files() {
    // O_TMPFILE contains the O_DIRECTORY bit; taking it out lets plain directory opens through.
    constexpr unsigned tmpfile_flag = O_TMPFILE & ~O_DIRECTORY;
    return {__NR_openat, 2, tmpfile_flag, tmpfile_flag, EOPNOTSUPP};
}

std::vector<FailingCall> no_keyrings() {
    return {{__NR_add_key, 0, 0, 0, ENOSYS}, {__NR_keyctl, 0, 0, 0, ENOSYS}, {__NR_request_key, 0, 0, 0, ENOSYS}};
}

}  // namespace kelu::test
