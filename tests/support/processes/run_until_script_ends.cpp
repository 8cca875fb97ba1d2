/*
 * Turns the scripted device's ScriptEnded exception into a plain result; other exceptions pass
 * through.
 */
#include "support/processes/run_until_script_ends.h"

#include "main_screen/main_loop.h"
#include "support/screen/scripted_device.h"

namespace kelu::test {

bool returns_before_script_ends(const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const ScriptEnded&) {
        return false;
    }
}

std::optional<int> run_until_script_ends(Console& console) {
    // Stays empty when the script runs out, because the assignment happens only after run_kelu
    // returns.
    std::optional<int> status;
    returns_before_script_ends([&] { status = run_kelu(console); });
    return status;
}

}  // namespace kelu::test
