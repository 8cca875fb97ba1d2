// D: opens a file sealed by C.
#include <string>

#include "base/sealed/sealed_form.h"
#include "common/command.h"
#include "common/opening.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

// Turns what open_input reports into what the command says and returns. Only status_failed fills
// failure, which by hand keeps the output from getting its name. The other cases leave it empty,
// so their output is committed even where the text could not be deciphered, and the notice tells
// why.
Outcome open_document(RereadableSource& input, ByteSink& output, ByteView password, const Options& options) {
    const Opening opening = open_input(input, password, output, options.utf8);
    switch (opening.status) {
    case status_not_deciphered:
        return {.status = opening.status,
                .notice = opening.password_may_be_wrong
                              ? "senha errada ou arquivo danificado: não foi decifrado e fica sem mudança"
                              : "arquivo danificado: não foi decifrado e fica sem mudança"};
    case status_not_sealed:
        return {.status = opening.status, .notice = "não estava cifrado: a saída é uma cópia sem mudança"};
    // Giving the sealed file back means reading it again, and a change in between ends here. As
    // failure is set, run_by_hand returns before commit and an existing target stays as it was.
    case status_failed:
        return {.status = opening.status, .failure = "o arquivo lido mudou enquanto era lido; nada foi gravado"};
    default: return {.status = opening.status};
    }
}

constexpr char purpose[] =
    "Decifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO. Um\n"
    "arquivo que não está cifrado (até o primeiro Ctrl-Z, nenhum byte abaixo de 32\n"
    "além de CR, LF e Tab, e sem começar com KELU) passa sem mudança; outro que não\n"
    "seja um arquivo cifrado inteiro está danificado. Com senha errada ou arquivo\n"
    "danificado, grava um aviso seguido do arquivo cifrado sem mudança, lido de novo\n"
    "(falha se o arquivo mudou; de um pipe de mais de 1 MiB, só o aviso);\n"
    "ARQUIVO_LIDO nunca muda.";

std::string statuses() {
    // The last words are for the filter form: its output leaves as it is made, so whoever reads it
    // must wait for the exit status before relying on the text.
    return "Sai com " + status_words(status_done, " quando grava o arquivo decifrado, ") +
           status_words(status_not_deciphered,
                        " quando grava o aviso por não poder\n"
                        "decifrar (diz por quê na saída de erros: senha errada ou arquivo danificado),\n") +
           status_words(status_not_sealed, " quando o arquivo não estava cifrado e passa sem mudança, ") +
           status_words(status_failed, " quando falha e ") +
           status_words(status_wrong_arguments,
                        "\n"
                        "com argumentos errados. Pela --password-fd, o texto sai à medida que é decifrado\n"
                        "e só o status diz se o arquivo inteiro foi.");
}

}  // namespace

int main(int argc, char** argv) {
    // confirm stays off because a mistyped password costs only another try. refuses_typed_empty
    // stays off too, so a file sealed under an empty password can be opened from the terminal.
    return run_command({.name = "D",
                        .purpose = purpose,
                        .statuses = statuses(),
                        .work = open_document,
                        .gives_input_back = true,
                        .takes_utf8 = true},
                       argc, argv);
}
