// A hidden temporary file that a command's outputs may need for a moment: SIGINT,
// SIGTERM, SIGHUP and SIGQUIT remove it before they end the process with their own
// effect. One at a time in a process.
#pragma once

#include <signal.h>

#include <string>

namespace kelu {

// Holds those signals back while the temporary comes or goes, so that the handler
// always knows whether it is there.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Installs the handlers.
void remove_temporary_on_signals();

// The temporary the handlers remove: the name in the folder of that descriptor, from now
// until forget_temporary. False (ENAMETOOLONG) for a name longer than a file name.
// Call both with the signals held.
bool set_temporary(int folder, const std::string& name);
void forget_temporary();

}  // namespace kelu
