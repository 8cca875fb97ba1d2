// D: opens a file sealed by C.
#include "common/command.h"
#include "common/notice_form.h"
#include "common/sealed_format.h"
#include "common/sealing.h"

namespace {

using namespace kelu::cipher;

Outcome open_file(Bytes& input, ByteView password) {
    ByteView sealed = input;
    if (auto inner = sealed_in_notice_form(sealed)) sealed = *inner;
    // Not sealed at all (left plain, say): it goes through, and is sealed on the way back.
    if (!has_sealed_magic(sealed))
        return {.output = std::move(input), .notice = "o arquivo não estava cifrado e passa sem mudança"};
    Bytes plain;
    if (unseal(sealed, password, plain) == Opened::plain) return {.output = std::move(plain)};
    return {.output = notice_form(sealed)};
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"D", "Decifra ARQUIVO_LIDO com a SENHA e grava o resultado em ARQUIVO_CRIADO;\n"
                             "com senha errada ou arquivo danificado, grava um aviso seguido do arquivo cifrado.",
                        open_file},
                       argc, argv);
}
