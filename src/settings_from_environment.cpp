// The one place that reads the environment (the key cost settings through the base,
// which C reads them with too; the test-only fault hook reads its own).
#include <cstdlib>
#include <string>
#include <vector>

#include "base/sealed/key_costs.h"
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
    settings.code_page = text_of("KELU_CODE_PAGE");
    settings.string_space = text_of("KELU_STRING_SPACE");
    settings.cipher_dir = text_of("KELU_CIPHER_DIR");
    settings.comspec = text_of("COMSPEC");
    if (const char* path = std::getenv("PATH")) settings.path = path;
    const KdfSettings kdf = kdf_settings_from_environment();
    settings.kdf_opslimit = kdf.passes;
    settings.kdf_memlimit = kdf.memory;
    settings.kdf_lanes = kdf.lanes;
    settings.term = text_of("TERM");
    for (char** entry = environ; *entry != nullptr; ++entry) settings.environment.emplace_back(*entry);
    return settings;
}

}  // namespace kelu
