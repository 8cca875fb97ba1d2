#include "command_line.h"

#include <string_view>

#include "usage.h"

#ifndef KELU_VERSION
#error "the build sets KELU_VERSION"
#endif

namespace kelu {

namespace {

// An argument as the refusal shows it: control characters as "?", so that the message
// stays one line and sends the terminal nothing but text.
std::string shown(std::string_view argument) {
    std::string out;
    for (char c : argument) out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    return out;
}

// An answer on standard output or error, and the program does not run.
Invocation answered(int status, std::string output, std::string error) {
    Invocation answer;
    answer.run = false;
    answer.status = status;
    answer.output = std::move(output);
    answer.error = std::move(error);
    return answer;
}

Invocation refused(std::string_view argument, const char* why) {
    return answered(2, "", "kelu: " + std::string(why) + " '" + shown(argument) + "'; kelu --help mostra o uso.\n");
}

}  // namespace

Invocation read_command_line(int argc, const char* const* argv) {
    if (argc <= 1) return {};
    const std::string_view first = argv[1];
    if (first == "--change-password") {
        if (argc < 3) return refused(first, "falta o nome do documento depois de");
        if (argc > 3) return refused(argv[3], "argumento a mais");
        Invocation change;
        change.change_password = argv[2];
        return change;
    }
    const bool known = first == "--help" || first == "--version" || first == "--find";
    if (!known) return refused(first, "argumento desconhecido");
    // The text to find is never shown back: an argument lies in the shell's history and
    // in /proc, and a refusal would put it in the terminal's scrollback too.
    if (first == "--find" && argc > 2)
        return answered(2, "", "kelu: o texto a procurar é pedido na tela, nunca na linha de comando; use só kelu --find.\n");
    if (argc > 2) return refused(argv[2], "argumento a mais");
    if (first == "--find") {
        Invocation find;
        find.find = true;
        return find;
    }
    if (first == "--help") return answered(0, usage_text(), "");
    return answered(0, "kelu " KELU_VERSION "\n", "");
}

}  // namespace kelu
