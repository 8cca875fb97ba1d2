// The form of the printed bytes. Code page 437 is what a PC printer on a port takes;
// UTF-8, each byte as the glyph the screen shows for it, is what a file, cat and a
// spooler take. KELU_PRINTER_FORM chooses one; unset, the printer decides: a device
// gets code page 437, a file or a command UTF-8.
#pragma once

#include <optional>
#include <string>

namespace kelu {

enum class PrintForm { cp437, utf8 };

// The form the setting ("437" or "utf-8") chooses; nothing when it is unset (empty).
std::optional<PrintForm> chosen_print_form(const std::string& setting);

// The message (naming the program) that refuses any other value; nothing when the
// setting may stand.
std::optional<std::string> print_form_refusal(const std::string& setting);

}  // namespace kelu
