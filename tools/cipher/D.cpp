// D: opens a file sealed by C.
#include "common/command.h"
#include "common/memory_stream.h"
#include "common/opening.h"

namespace {

using namespace kelu;
using namespace kelu::cipher;

Outcome open_input(ByteSource& input, ByteSink& output, const Passwords& passwords, CodePage) {
    const LockedPtr<LockedString> file = read_whole(input);
    const Opening opening = open_file(bytes_of(*file), passwords.password, passwords.earlier, output);
    switch (opening.status) {
    case status_not_deciphered:
        return {opening.status, {},
                opening.password_may_be_wrong
                    ? "senha errada ou arquivo danificado: não foi decifrado e fica sem mudança"
                    : "arquivo danificado: não foi decifrado e fica sem mudança"};
    case status_not_sealed: return {opening.status, {}, "não estava cifrado: a saída é uma cópia sem mudança"};
    default: return {opening.status};
    }
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"D",
                        "Decifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO. Um\n"
                        "arquivo que não está cifrado passa sem mudança. Com senha errada ou arquivo\n"
                        "danificado, grava um aviso seguido do arquivo cifrado sem mudança; ARQUIVO_LIDO\n"
                        "nunca muda.",
                        "Sai com 0 quando grava o arquivo decifrado, 3 quando grava o aviso por não poder\n"
                        "decifrar (diz por quê na saída de erros: senha errada ou arquivo danificado),\n"
                        "4 quando o arquivo não estava cifrado e passa sem mudança, 1 quando falha e 2\n"
                        "com argumentos errados. Pela --password-fd, só o status diz o resultado.",
                        false, false,
                        "Um documento que não abre com a senha composta é tentado uma vez com a forma\n"
                        "que as versões anteriores faziam da mesma digitação, para que os antigos abram.\n",
                        true, open_input},
                       argc, argv);
}
