/*
 * The setting must match exactly, so "UTF-8" or "cp437" is refused. The refusal asks the parser
 * itself, so both accept the same values.
 */
#include "console/run/print_form.h"

namespace kelu {

std::optional<PrintForm> chosen_print_form(const std::string& setting) {
    if (setting == "437") return PrintForm::cp437;
    if (setting == "utf-8") return PrintForm::utf8;
    return std::nullopt;
}

std::optional<std::string> print_form_refusal(const std::string& setting) {
    if (setting.empty() || chosen_print_form(setting)) return std::nullopt;
    return "kelu: KELU_PRINTER_FORM deve ser utf-8 ou 437.";
}

}  // namespace kelu
