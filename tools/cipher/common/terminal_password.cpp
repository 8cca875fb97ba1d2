#include "common/terminal_password.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "console/system/io.h"
#include "console/system/unique_fd.h"

namespace kelu::cipher {

namespace {

// The terminal's modes before the echo went off, for a signal that ends the process
// meanwhile to put back.
int terminal_fd = -1;
termios saved_modes{};
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_and_die(int signal_number) {
    tcsetattr(terminal_fd, TCSANOW, &saved_modes);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Echo off (the line end still shows) for its lifetime. A stop would leave the shell
// without echo, so Ctrl+Z does nothing meanwhile.
class EchoOff {
public:
    explicit EchoOff(int fd) {
        if (tcgetattr(fd, &saved_modes) != 0) return;
        terminal_fd = fd;
        struct sigaction action{};
        action.sa_handler = restore_and_die;
        sigfillset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &action, &old_[i]);
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGTSTP, &ignore, &old_stop_);
        termios quiet = saved_modes;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        on_ = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (terminal_fd < 0) return;
        tcsetattr(terminal_fd, TCSANOW, &saved_modes);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i) sigaction(ending_signals[i], &old_[i], nullptr);
        sigaction(SIGTSTP, &old_stop_, nullptr);
        terminal_fd = -1;
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool on() const { return on_; }

private:
    struct sigaction old_[std::size(ending_signals)]{};
    struct sigaction old_stop_{};
    bool on_ = false;
};

// One line typed after the prompt, its line end left out.
PasswordStatus ask_once(int fd, std::string_view prompt, TypedPassword& password) {
    EchoOff echo_off(fd);
    if (!echo_off.on()) return PasswordStatus::no_terminal;
    if (!write_all(fd, prompt)) return PasswordStatus::unreadable;
    LockedBytes typed(4 * password_capacity);
    std::size_t size = 0;
    bool too_long = false;
    for (;;) {
        unsigned char byte = 0;
        ssize_t got = read_some(fd, &byte, 1);
        if (got < 0) return PasswordStatus::unreadable;
        if (got == 0 || byte == '\n') break;
        // An overlong line is still read to its end, so its rest is not left for the next reader.
        if (size == typed.capacity()) too_long = true;
        else typed.data()[size++] = byte;
        byte = 0;
    }
    if (too_long) return PasswordStatus::too_long;
    typed.resize(size);
    return password_from_utf8(typed.view(), password);
}

}  // namespace

PasswordStatus ask_password(TypedPassword& password, bool confirm) {
    UniqueFd fd(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!fd) return PasswordStatus::no_terminal;
    PasswordStatus status = ask_once(fd.get(), "Senha: ", password);
    if (status != PasswordStatus::read || !confirm) return status;
    TypedPassword again;
    status = ask_once(fd.get(), "Confirme a senha: ", again);
    if (status != PasswordStatus::read) return status;
    // Composed and decomposed typing of the same letters agree.
    const LockedBytes& first = password.password;
    if (again.password.size() != first.size() ||
        sodium_memcmp(again.password.data(), first.data(), first.size()) != 0)
        return PasswordStatus::differ;
    return PasswordStatus::read;
}

}  // namespace kelu::cipher
