// The settings a test's console is made with, in place of the environment a run reads.
#pragma once

#include <string>
#include <vector>

#include "console/settings.h"

namespace kelu::test {

// This test process's environment as it is now, "NAME=value".
std::vector<std::string> this_environment();

// C and D are looked for in the current folder first, where the flow tests put
// recording stand-ins, and beside the program when none is there.
inline Settings test_settings() {
    Settings settings;
    settings.cipher_dir = ".";
    settings.environment = this_environment();
    return settings;
}

// The same at the lowest key cost, which the test build lets stand. The real C that
// the console starts reads its own environment: the tests that start it set that too.
inline Settings cheap_key_settings() {
    Settings settings = test_settings();
    settings.kdf_opslimit = "1";
    settings.kdf_memlimit = "8192";
    std::erase_if(settings.environment, [](const std::string& entry) { return entry.starts_with("KELU_KDF_"); });
    settings.environment.insert(settings.environment.end(), {"KELU_KDF_OPSLIMIT=1", "KELU_KDF_MEMLIMIT=8192"});
    return settings;
}

}  // namespace kelu::test
