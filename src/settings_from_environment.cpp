// The one place that reads the environment (the test-only fault hook reads its own).
#include <cstdlib>
#include <string>
#include <vector>

#include "console/settings.h"

extern char** environ;

namespace kelu {

namespace {

std::string text_of(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Settings settings_from_environment() {
    Settings settings;
    settings.printer = text_of("KELU_PRINTER");
    settings.printer_form = text_of("KELU_PRINTER_FORM");
    settings.string_space = text_of("KELU_STRING_SPACE");
    settings.cipher_dir = text_of("KELU_CIPHER_DIR");
    settings.comspec = text_of("COMSPEC");
    if (const char* path = std::getenv("PATH")) settings.path = path;
    settings.kdf_opslimit = text_of("KELU_KDF_OPSLIMIT");
    settings.kdf_memlimit = text_of("KELU_KDF_MEMLIMIT");
    settings.kdf_lanes = text_of("KELU_KDF_LANES");
    settings.term = text_of("TERM");
    settings.runtime_dir = text_of("XDG_RUNTIME_DIR");
    for (char** entry = environ; *entry != nullptr; ++entry) settings.environment.emplace_back(*entry);
    return settings;
}

}  // namespace kelu
