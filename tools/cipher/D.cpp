// D: opens a file sealed by C.
#include "common/command.h"
#include "common/notice_form.h"
#include "common/sealed_format.h"
#include "common/sealing.h"

namespace {

using namespace kelu::cipher;

// Written, but not deciphered: the output is the notice form.
constexpr int status_not_deciphered = 3;

Outcome open_file(ByteSource& input, ByteSink& output, ByteView password) {
    unsigned char first[160];
    const ByteView head(first, input.read(first, sizeof first));
    const std::size_t sealed_at = sealed_offset(head);
    input.seek(0);
    // Not sealed at all (left plain, say): it goes through, and is sealed on the way back.
    if (!has_sealed_magic(head.subspan(sealed_at))) {
        copy_rest(input, output);
        return {.notice = "o arquivo não estava cifrado e passa sem mudança"};
    }
    input.seek(sealed_at);
    if (unseal(input, output, password) == Opened::plain) return {};
    output.restart();
    write_notice_form(input, sealed_at, output);
    return {.status = status_not_deciphered};
}

}  // namespace

int main(int argc, char** argv) {
    return run_command({"D",
                        "Decifra ARQUIVO_LIDO com a senha e grava o resultado em ARQUIVO_CRIADO; um arquivo\n"
                        "que não está cifrado passa sem mudança. Com senha errada ou arquivo danificado,\n"
                        "grava um aviso seguido do arquivo cifrado sem mudança.",
                        "Sai com 0 quando grava o arquivo decifrado (ou o que não estava cifrado), 3 quando\n"
                        "grava o aviso por não poder decifrar, 1 quando falha e 2 com argumentos errados.",
                        false, open_file},
                       argc, argv);
}
