// What a run takes from its environment: read once, at the start, by main, and handed
// down. A text setting that is unset is empty; the pieces below give each its meaning.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelu {

struct Settings {
    std::string printer;               // KELU_PRINTER: where printed lines go
    std::string printer_form;          // KELU_PRINTER_FORM: utf-8 or 437, the printed bytes
    std::string code_page;             // KELU_CODE_PAGE: 437 or 860, the run's code page
    std::string string_space;          // KELU_STRING_SPACE: the text store's size in bytes
    std::string cipher_dir;            // KELU_CIPHER_DIR: where C and D are looked for first
    std::string comspec;               // COMSPEC: the command interpreter
    std::optional<std::string> path;   // PATH; an empty one is not an unset one
    std::string kdf_opslimit;          // KELU_KDF_OPSLIMIT: the key cost's passes
    std::string kdf_memlimit;          // KELU_KDF_MEMLIMIT: the key cost's memory in bytes
    std::string kdf_lanes;             // KELU_KDF_LANES: the key's lanes
    std::string term;                  // TERM, named when the terminal is refused
    std::vector<std::string> environment;  // all of it, "NAME=value": what started commands get
};

// The settings as this process's environment gives them; main alone calls it.
Settings settings_from_environment();

}  // namespace kelu
