// The controlling terminal, for a password typed by hand, with its echo off.
#pragma once

#include <signal.h>
#include <termios.h>

#include "console/system/files/unique_fd.h"

namespace kelu {

// The process's controlling terminal for reading and writing; empty without one.
UniqueFd open_controlling_terminal();

// Echo off on the terminal (the line end still shows) for its lifetime. SIGINT, SIGTERM,
// SIGHUP and SIGQUIT put the echo back before they end the process, unless the program's
// own handlers are left to them; a stop would leave the shell without echo, so Ctrl+Z
// does nothing meanwhile.
class EchoOff {
public:
    // keys: each key is read as it is typed, as a full screen reads it: no line editing,
    // Ctrl+C, Ctrl+S and Enter (CR) reach the program as bytes, and no line end shows.
    enum class Typing { lines, keys };
    // left: the ending signals keep the handlers they have, for a program whose waits
    // those handlers end, and which then puts the modes back by this object's end.
    enum class Signals { taken, left };
    explicit EchoOff(int fd, Typing typing = Typing::lines, Signals signals = Signals::taken);
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    // False when the descriptor is no terminal or its echo would not go off.
    bool on() const { return on_; }

private:
    struct sigaction old_[4]{};
    struct sigaction old_stop_{};
    bool signals_taken_ = false;
    bool on_ = false;
};

}  // namespace kelu
