// The settings a test's console is made with, in place of the environment a run reads.
#pragma once

#include "console/settings.h"

namespace kelu::test {

// C and D are looked for in the current folder first, where the flow tests put
// recording stand-ins, and beside the program when none is there.
inline Settings test_settings() {
    Settings settings;
    settings.cipher_dir = ".";
    return settings;
}

// The same at the lowest key cost, which the test build lets stand. The real C that
// the console starts reads its own environment: the tests that start it set that too.
inline Settings cheap_key_settings() {
    Settings settings = test_settings();
    settings.kdf_opslimit = "1";
    settings.kdf_memlimit = "8192";
    return settings;
}

}  // namespace kelu::test
